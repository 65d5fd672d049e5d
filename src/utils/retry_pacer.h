#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

// Asks again for what the service did not answer: after each failure that
// was no answer at all, the next try follows after a pause that doubles from
// Macro::reconnectPauseMs() (2, 4, 8 … s) up to thirty times that (a
// minute), and sooner when the machine comes online.
class RetryPacer
{
public:
    explicit RetryPacer(std::function<void()> attempt);
    RetryPacer(const RetryPacer &) = delete;
    RetryPacer &operator=(const RetryPacer &) = delete;

    // The last try met no answer: the next one follows after the next pause.
    void failed();
    // The machine came online: a try waiting for its pause goes now, unless
    // this pacer made a try less than a first pause ago (reports of a
    // network that flaps ask at most once a first pause).  Nothing is asked
    // while no try waits, and the pauses keep growing while tries keep
    // failing.
    void now();
    // Ends the waiting (an answer came, or nobody needs one any more); a
    // later failure begins from the first pause.
    void stop();
    bool waiting() const { return m_timer.isActive(); }

    // The pause after the `failures`-th failure in a row.
    static int pauseMs(int failures);

private:
    void attempt();

    QTimer m_timer;
    int m_failures = 0;
    // Since this pacer's last try; invalid before its first.
    QElapsedTimer m_sinceTry;
    std::function<void()> m_attempt;
};

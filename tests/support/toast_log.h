#pragma once

#include "utils/feedback_overlay.h"

#include <QSignalSpy>

namespace qev::test {

// The toasts shown while it lives.
class ToastLog
{
public:
    ToastLog() : m_spy(&FeedbackOverlay::instance(), &FeedbackOverlay::displayed) {}

    int count(FeedbackOverlay::Kind kind, const QString &text = {}) const
    {
        int n = 0;
        for (const QList<QVariant> &shown : m_spy)
            n += shown.at(0).value<FeedbackOverlay::Kind>() == kind && (text.isEmpty() || shown.at(1) == text);
        return n;
    }
    // The last toast's text (not the loading indicator's).
    QString lastText() const
    {
        for (auto it = m_spy.crbegin(); it != m_spy.crend(); ++it)
            if (it->at(0).value<FeedbackOverlay::Kind>() != FeedbackOverlay::Loading)
                return it->at(1).toString();
        return {};
    }

private:
    QSignalSpy m_spy;
};

} // namespace qev::test

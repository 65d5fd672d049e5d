/*
 * Decides which of two things the overlay shows: the loading indicator or the running toast.
 * display() records what was asked for and shows it at once; when one of them ends, hideLoading()
 * or toastEnded() brings back the other if it is still wanted. show() alone changes the visible
 * state and emits changed.
 */
#include "utils/feedback_overlay.h"

#include <QQmlEngine>

FeedbackOverlay::FeedbackOverlay(QObject *parent) : QObject(parent)
{
    m_toastTimer.setSingleShot(true);
    m_toastTimer.setInterval(toastMilliseconds());
    connect(&m_toastTimer, &QTimer::timeout, this, &FeedbackOverlay::toastEnded);
}

FeedbackOverlay &FeedbackOverlay::instance()
{
    static FeedbackOverlay overlay;
    return overlay;
}

FeedbackOverlay *FeedbackOverlay::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

void FeedbackOverlay::showLoading(const QString &status) { display(Loading, status); }
void FeedbackOverlay::showSuccess(const QString &text) { display(Success, text); }
void FeedbackOverlay::showInfo(const QString &text) { display(Info, text); }
void FeedbackOverlay::showError(const QString &text) { display(Error, text); }
void FeedbackOverlay::showToast(const QString &text) { display(Plain, text); }

void FeedbackOverlay::hideLoading()
{
    m_loadingWanted = false;
    if (m_kind != Loading)
        return;
    // A toast shown at 0 ms and covered at 500 comes back at 1200 for its last 800 ms.
    if (m_toastTimer.isActive())
        show(m_toastKind, m_toastText);
    else
        show(None, {});
}

void FeedbackOverlay::dismiss()
{
    m_loadingWanted = false;
    m_toastTimer.stop();
    m_toastKind = None;
    m_toastText.clear();
    show(None, {});
}

void FeedbackOverlay::toastEnded()
{
    m_toastKind = None;
    m_toastText.clear();
    // The indicator covers the toast, so nothing visible changes.
    if (m_kind == Loading)
        return;
    if (m_loadingWanted)
        show(Loading, m_loadingText);
    else
        show(None, {});
}

void FeedbackOverlay::display(Kind kind, const QString &text)
{
    if (kind == Loading) {
        m_loadingWanted = true;
        m_loadingText = text;
    } else {
        m_toastKind = kind;
        m_toastText = text;
        // Starting a running timer restarts it, so a new toast gets its full time.
        m_toastTimer.start();
    }
    show(kind, text);
    emit displayed(kind, text);
}

void FeedbackOverlay::show(Kind kind, const QString &text)
{
    if (m_kind == kind && m_text == text)
        return;
    m_kind = kind;
    m_text = text;
    emit changed();
}

#include "utils/feedback_overlay.h"

#include <QQmlEngine>

FeedbackOverlay::FeedbackOverlay(QObject *parent) : QObject(parent)
{
    m_toastTimer.setSingleShot(true);
    m_toastTimer.setInterval(toastMilliseconds());
    connect(&m_toastTimer, &QTimer::timeout, this, &FeedbackOverlay::dismiss);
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

void FeedbackOverlay::dismiss()
{
    m_toastTimer.stop();
    if (m_kind == None)
        return;
    m_kind = None;
    m_text.clear();
    emit changed();
}

void FeedbackOverlay::display(Kind kind, const QString &text)
{
    m_kind = kind;
    m_text = text;
    if (kind == Loading)
        m_toastTimer.stop();
    else
        m_toastTimer.start();
    emit changed();
    emit displayed(kind, text);
}

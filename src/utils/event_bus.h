#pragma once

#include "pages/home/model/today_list_model.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <any>
#include <functional>
#include <typeindex>
#include <unordered_map>
#include <vector>

// Fired when the local proxy core has reported extracted lines: `added` are
// the entries put at the front of the API history, in its order, and `seqs`
// their places in the list database.
struct ApiHistoryListEvent
{
    QList<TodayListModel> added;
    QList<qint64> seqs;
};

// The process's broadcast bus of typed events.  Delivery is queued: a
// listener runs on a later turn of its context object's event loop, after the
// firing code has finished its current step.  A listener is dropped together
// with its context object.
class EventBus
{
public:
    template <typename Event>
    void on(QObject *context, std::function<void(const Event &)> listener)
    {
        m_listeners[std::type_index(typeid(Event))].push_back(
            {context, [listener = std::move(listener)](const std::any &event) {
                 listener(std::any_cast<const Event &>(event));
             }});
    }

    template <typename Event>
    void fire(const Event &event)
    {
        dispatch(std::type_index(typeid(Event)), std::any(event));
    }

    // Drops every listener (tests start from a clean bus).
    void clear() { m_listeners.clear(); }

private:
    struct Listener
    {
        QPointer<QObject> context;
        std::function<void(const std::any &)> call;
    };
    void dispatch(std::type_index type, std::any event);

    std::unordered_map<std::type_index, std::vector<Listener>> m_listeners;
};

EventBus &eventBus();

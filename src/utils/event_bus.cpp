/*
 * Holds listeners by event type and posts a fired event to their contexts' event loops.
 */
#include "utils/event_bus.h"

#include <QMetaObject>

#include <algorithm>

EventBus &eventBus()
{
    static EventBus bus;
    return bus;
}

void EventBus::dispatch(std::type_index type, std::any event)
{
    auto it = m_listeners.find(type);
    if (it == m_listeners.end())
        return;
    auto &listeners = it->second;
    listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                   [](const Listener &l) { return l.context.isNull(); }),
                    listeners.end());
    for (const Listener &listener : listeners) {
        // The posted call owns copies of the listener and the event, so it outlives changes to the
        // vector.
        QMetaObject::invokeMethod(
            listener.context.data(),
            [call = listener.call, event] { call(event); }, Qt::QueuedConnection);
    }
}

/*
 * Links a room's change signals to the hub's at run time, matching them by signature through Qt's
 * meta-object data.
 */
#include "pages/home/controller/shared/room_holder.h"

#include <QMetaProperty>

void forwardRoomChanges(QObject &room, QObject &hub)
{
    const QMetaObject *from = room.metaObject();
    const QMetaObject *to = hub.metaObject();
    // Starting at propertyOffset leaves out inherited properties, such as QObject's objectName.
    for (int i = from->propertyOffset(); i < from->propertyCount(); ++i) {
        const QMetaProperty property = from->property(i);
        if (!property.hasNotifySignal())
            continue;
        const int target = to->indexOfSignal(property.notifySignal().methodSignature().constData());
        if (target >= 0)
            QObject::connect(&room, property.notifySignal(), &hub, to->method(target));
    }
}

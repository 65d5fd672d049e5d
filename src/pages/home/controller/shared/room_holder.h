#pragma once

#include <QObject>

// A property of the hub that is a holder of one of the rooms it composes:
// the same getter, setter and change signal as QEV_HOLDER, kept in `room`
// (a member of the hub).  The room's change signal reaches the hub's through
// forwardRoomChanges, so views and tests see the hub's property as before.
#define QEV_ROOM_HOLDER(Type, name, setter, room)                                             \
    Q_PROPERTY(Type name READ name WRITE setter NOTIFY name##Changed)                         \
    QEV_ROOM_FIELD_(Type, name, setter, room)

#define QEV_ROOM_READONLY_HOLDER(Type, name, setter, room)                                    \
    Q_PROPERTY(Type name READ name NOTIFY name##Changed)                                      \
    QEV_ROOM_FIELD_(Type, name, setter, room)

#define QEV_ROOM_FIELD_(Type, name, setter, room)                                             \
public:                                                                                       \
    Type name() const { return room.name(); }                                                 \
    void setter(const Type &value) { room.setter(value); }                                    \
    Q_SIGNAL void name##Changed();                                                            \
                                                                                              \
public:

// A list model or another object a room holds, shown as the hub's.
#define QEV_ROOM_CONSTANT(Type, name, room)                                                   \
    Q_PROPERTY(Type *name READ name CONSTANT)                                                 \
public:                                                                                       \
    Type *name() const { return room.name(); }                                                \
                                                                                              \
public:

// Connects every change signal of `room`'s own properties to the signal of
// the same name of `hub`, where the hub has one.
void forwardRoomChanges(QObject &room, QObject &hub);

#pragma once

#include "common/holder.h"

#include <QObject>

// A room writes its holders once, as a list QEV_<ROOM>_HOLDERS(X, room) of
// entries X(kind, room, Type, name, setter, default...), the kind being
// HOLDER, READONLY_HOLDER or CONSTANT (which has no setter and no default):
// - the room keeps them with QEV_<ROOM>_HOLDERS(QEV_ROOM_OWN, ), as
//   QEV_HOLDER, QEV_READONLY_HOLDER and QEV_CONSTANT would;
// - the hub shows them as its own properties with
//   QEV_<ROOM>_HOLDERS(QEV_ROOM_FACE, m_room), `m_room` being its member
//   that holds the room.
#define QEV_ROOM_OWN(kind, room, ...) QEV_##kind(__VA_ARGS__)
#define QEV_ROOM_FACE(kind, room, ...) QEV_ROOM_##kind(room, __VA_ARGS__)

// A property of the hub that is a holder of one of its rooms: the same
// getter, setter and change signal as QEV_HOLDER, kept in `room`.  The
// room's change signal reaches the hub's through forwardRoomChanges, so
// views and tests see the hub's property as the room's.
#define QEV_ROOM_HOLDER(room, Type, name, setter, ...)                                        \
    Q_PROPERTY(Type name READ name WRITE setter NOTIFY name##Changed)                         \
    QEV_ROOM_FIELD_(room, Type, name, setter)

#define QEV_ROOM_READONLY_HOLDER(room, Type, name, setter, ...)                               \
    Q_PROPERTY(Type name READ name NOTIFY name##Changed)                                      \
    QEV_ROOM_FIELD_(room, Type, name, setter)

#define QEV_ROOM_FIELD_(room, Type, name, setter)                                             \
public:                                                                                       \
    Type name() const { return room.name(); }                                                 \
    void setter(const Type &value) { room.setter(value); }                                    \
    Q_SIGNAL void name##Changed();                                                            \
                                                                                              \
public:

// A list model or another object a room holds, shown as the hub's.
#define QEV_ROOM_CONSTANT(room, Type, name)                                                   \
    Q_PROPERTY(Type *name READ name CONSTANT)                                                 \
public:                                                                                       \
    Type *name() const { return room.name(); }                                                \
                                                                                              \
public:

// Connects every change signal of `room`'s own properties to the signal of
// the same name of `hub`, where the hub has one.
void forwardRoomChanges(QObject &room, QObject &hub);

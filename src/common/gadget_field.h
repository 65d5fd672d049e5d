#pragma once

#include <QVariant>

#include <optional>

// Fields of a Q_GADGET model, each a property that QML delegates and the
// roles of GadgetListModel read by its name:
//
//     QEV_FIELD(QString, sn)          a plain member, read and written as a property
//     QEV_FIELD(int, type, 0)         ... with its initial value
//     QEV_OPTIONAL(int, port)         a std::optional member; the property gives the
//                                     value, or undefined in QML when there is none
//
// Both macros leave the class in its "public:" section.
#define QEV_FIELD(Type, name, ...)                                                            \
    Q_PROPERTY(Type name MEMBER name)                                                         \
public:                                                                                       \
    Type name{__VA_ARGS__};

#define QEV_OPTIONAL(Type, name)                                                              \
    Q_PROPERTY(QVariant name READ name##Property)                                             \
public:                                                                                       \
    std::optional<Type> name;                                                                 \
    QVariant name##Property() const { return name ? QVariant::fromValue(*name) : QVariant(); }

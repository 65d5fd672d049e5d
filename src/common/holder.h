#pragma once

#include <QObject>

// One reactive field of a QObject: a property with a getter, a setter that
// signals only when the value changes, a change signal and the member with its
// initial value.  moc expands the macro, so one line declares the whole field:
//
//     QEV_HOLDER(bool, isLogin, setIsLogin, false)
//
// QEV_READONLY_HOLDER declares the same field without a WRITE accessor: QML
// reads it and is told of changes but cannot assign it, while C++ keeps the
// public setter.  Use it for state that views change only through the
// owner's invokable methods.
//
// The macros leave the class in its "public:" section.
#define QEV_HOLDER(Type, name, setter, ...)                                                   \
    Q_PROPERTY(Type name READ name WRITE setter NOTIFY name##Changed)                         \
    QEV_HOLDER_FIELD_(Type, name, setter, __VA_ARGS__)

#define QEV_READONLY_HOLDER(Type, name, setter, ...)                                          \
    Q_PROPERTY(Type name READ name NOTIFY name##Changed)                                      \
    QEV_HOLDER_FIELD_(Type, name, setter, __VA_ARGS__)

// The getter, setter, signal and member both holder macros share.
#define QEV_HOLDER_FIELD_(Type, name, setter, ...)                                            \
public:                                                                                       \
    Type name() const { return m_##name; }                                                    \
    void setter(const Type &value)                                                            \
    {                                                                                         \
        if (m_##name == value)                                                                \
            return;                                                                           \
        m_##name = value;                                                                     \
        emit name##Changed();                                                                 \
    }                                                                                         \
    Q_SIGNAL void name##Changed();                                                            \
                                                                                              \
private:                                                                                      \
    Type m_##name{__VA_ARGS__};                                                               \
                                                                                              \
public:

// A read-only holder for a list model or another QObject the owner creates
// once; QML binds to it, C++ edits the object in place.
#define QEV_CONSTANT(Type, name)                                                              \
    Q_PROPERTY(Type *name READ name CONSTANT)                                                 \
public:                                                                                       \
    Type *name() const { return m_##name; }                                                   \
                                                                                              \
private:                                                                                      \
    Type *m_##name = new Type(this);                                                          \
                                                                                              \
public:

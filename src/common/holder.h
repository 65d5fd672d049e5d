#pragma once

#include <QObject>

// One reactive field of a QObject: a property with a getter, a setter that
// signals only when the value changes, a change signal and the member with its
// initial value.  moc expands the macro, so one line declares the whole field:
//
//     QEV_HOLDER(bool, isLogin, setIsLogin, false)
//
// The macro leaves the class in its "public:" section.
#define QEV_HOLDER(Type, name, setter, ...)                                                   \
    Q_PROPERTY(Type name READ name WRITE setter NOTIFY name##Changed)                         \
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

#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

class RequestRepository;

// The process's service container: a service is registered with a factory and
// created on its first lookup by type; every later lookup returns the same
// instance.  Services live until the container is cleared (at exit, or
// between tests).
class Inject
{
public:
    template <typename T>
    static void lazyPut(std::function<T *()> factory)
    {
        auto &entry = entries()[std::type_index(typeid(T))];
        entry.factory = [factory = std::move(factory)]() -> std::shared_ptr<void> {
            return std::shared_ptr<T>(factory());
        };
    }

    // The instance of T, created now if this is the first lookup; null when T
    // was never registered.
    template <typename T>
    static T *find()
    {
        auto it = entries().find(std::type_index(typeid(T)));
        if (it == entries().end())
            return nullptr;
        Entry &entry = it->second;
        if (!entry.instance && entry.factory)
            entry.instance = entry.factory();
        return static_cast<T *>(entry.instance.get());
    }

    template <typename T>
    static bool isRegistered()
    {
        return entries().count(std::type_index(typeid(T))) != 0;
    }

    template <typename T>
    static bool isCreated()
    {
        auto it = entries().find(std::type_index(typeid(T)));
        return it != entries().end() && it->second.instance;
    }

    // Destroys every instance and forgets every registration.
    static void clear();

private:
    struct Entry
    {
        std::function<std::shared_ptr<void>()> factory;
        std::shared_ptr<void> instance;
    };
    static std::unordered_map<std::type_index, Entry> &entries();
};

// Base of the controller: on initialisation it finds the shared request
// repository.
class BaseGetController : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Subclasses that override this call it first.
    virtual void onInit();

    RequestRepository *request = nullptr;
};

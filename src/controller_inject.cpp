#include "controller_inject.h"

#include "http/request_repository.h"

std::unordered_map<std::type_index, Inject::Entry> &Inject::entries()
{
    static std::unordered_map<std::type_index, Entry> map;
    return map;
}

void Inject::clear()
{
    // Instances may look each other up while being destroyed: move them out
    // first so that the map is consistent throughout.
    auto old = std::move(entries());
    entries().clear();
    for (auto &[type, entry] : old)
        entry.instance.reset();
}

void BaseGetController::onInit()
{
    request = Inject::find<RequestRepository>();
}

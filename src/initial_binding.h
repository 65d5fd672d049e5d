#pragma once

// Registers the shared services for creation on their first lookup: the
// request repository, then the home controller.
class InitialBinding
{
public:
    static void dependencies();
};

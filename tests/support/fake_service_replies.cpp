#include "fake_service.h"

namespace qev::test {

QHash<QString, FakeService::Handler> FakeService::builtInReplies()
{
    QHash<QString, Handler> replies;
    return replies;
}

} // namespace qev::test

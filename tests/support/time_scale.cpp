/*
 * Reads QEV_TEST_TIME_SCALE once per process and multiplies the tests' time limits by it, rounding
 * up.
 */
#include "time_scale.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qev::test {

double timeScale()
{
    static const double scale = [] {
        const QByteArray given = qgetenv("QEV_TEST_TIME_SCALE").trimmed();
        if (given.isEmpty())
            return 1.0;
        bool ok = false;
        const double value = given.toDouble(&ok);
        if (!ok || !std::isfinite(value)) {
            qWarning("QEV_TEST_TIME_SCALE=%s is not a number; the tests wait as on a quiet machine",
                     given.constData());
            return 1.0;
        }
        return std::max(1.0, value);
    }();
    return scale;
}

int scaled(int ms)
{
    const double stretched = std::ceil(double(ms) * timeScale());
    // Compared before the cast, since converting a double beyond int's range is undefined.
    return stretched >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(stretched);
}

} // namespace qev::test

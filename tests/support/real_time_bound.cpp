#include "real_time_bound.h"

namespace PvoTest {

bool judgesRealTime()
{
    static const bool judges = qEnvironmentVariableIntValue("PVO_TEST_PERF") != 0;
    return judges;
}

} // namespace PvoTest

#include "fortio/stop.hpp"

#include <cstdio>

namespace velkar {

void StopLine::print(OutUnit& unit) const {
    if (is_text_) {
        unit.raw(text_);
        unit.raw("\n");
    } else {
        unit.list(FValues(items_.data(), items_.size()));
    }
}

OutUnit& error_unit() {
    static OutUnit err(stderr);
    return err;
}

OutUnit& output_unit() {
    static OutUnit out(stdout);
    return out;
}

void stop(OutUnit& unit, std::initializer_list<StopLine> lines, int status) {
    for (const StopLine& l : lines)
        l.print(unit);
    unit.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    throw Stop{status};
}

} // namespace velkar

#pragma once

// Arranging a test's meter state: `Edit(meter).settings().FromTo = 1;` changes a
// copy of the model's settings, counters and stay-on-top state, which the model
// takes back whole at the end of the statement.

#include "meter/engine/meter.h"
#include "meter/engine/metermodel.h"

namespace metertest {

struct ModelEdit {
    explicit ModelEdit(meter::MeterModel& m)
        : model(m),
          settings_(m.settings()),
          counters_(m.counters()),
          topmostNow_(m.topmostNow() ? 1 : 0) {}
    ModelEdit(const ModelEdit&) = delete;
    ~ModelEdit() {
        model.restoreSettings(settings_);
        model.restoreCounters(counters_);
        model.restoreStayOnTop({topmostNow_ != 0, settings_.StayOnTop}, false);
    }
    meter::MeterSettings& settings() { return settings_; }
    meter::UsageCounters& counters() { return counters_; }
    int& topmostNow() { return topmostNow_; }

    meter::MeterModel& model;

private:
    meter::MeterSettings settings_;
    meter::UsageCounters counters_;
    int topmostNow_;
};

inline ModelEdit Edit(meter::MeterModel& model) {
    return ModelEdit(model);
}
inline ModelEdit Edit(meter::Meter& meter) {
    return ModelEdit(meter.model());
}

}  // namespace metertest

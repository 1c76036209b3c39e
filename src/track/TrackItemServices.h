#pragma once

namespace Viff::LogicData {
struct LogicHeader;
}

// What the circuit asks of the item manager above it. The items layer
// installs one implementation at start-up; until then, and for every
// question an implementation does not override, nothing is handed over.
class TrackItemServices {
public:
    virtual ~TrackItemServices() = default;

    // The services in force: the installed ones, else these defaults.
    static TrackItemServices& Get();
    // Installs `services` (null restores the defaults); not owned.
    static void Set(TrackItemServices* services);
    static bool IsInstalled();

    // Hands the track's logic data (whose item locators become items) to
    // the item manager; null when the track has none.
    virtual void SetLogicDataPtr(const Viff::LogicData::LogicHeader* logicData);
};

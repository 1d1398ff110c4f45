/*
 * Holds the table that ties each extra registry value name to its field in a SettingsRecord. An
 * entry gives the name, the kind of value, a default and an accessor that returns a pointer to the
 * field in the record it is passed, so code that loads, saves or copies values can walk the table
 * without knowing the fields. The bindings' entries come first and the double-press time last,
 * which lets a profile take the front part alone. DoubleTimeMs() brings the stored time into its
 * range when it is asked for.
 */
#include "settings/extra_values.h"

#include <algorithm>

namespace zx {

namespace {

// The button is a template argument because the table's accessors take only the record; each
// instance has its own index built in.
template <int B>
StoredField DoubleEnableOf(SettingsRecord& r) { return &r.doubles[B].enabled; }
template <int B>
StoredField DoubleKeyOf(SettingsRecord& r) { return &r.doubles[B].key; }
template <int B>
StoredField DoubleModsOf(SettingsRecord& r) { return &r.doubles[B].mods; }
template <int B>
StoredField RunOf(SettingsRecord& r) { return &r.runs[B]; }
template <int B>
StoredField DoubleRunOf(SettingsRecord& r) { return &r.doubleRuns[B]; }
StoredField DoubleTimeOf(SettingsRecord& r) { return &r.DoubleTime; }

using K = StoredKind;

// Five groups of ten, then DoubleTime: the first kExtraBindingValueCount entries are what
// ProfileValues() copies, so a new per-button value goes before DoubleTime and raises that count.
// The template argument, not the position, decides which button a name belongs to.
const std::array<StoredValue, kExtraValueCount> kExtra = {{
    {L"MAP_Enable2", K::kFlag, 0, &DoubleEnableOf<MAP>},
    {L"DEST_Enable2", K::kFlag, 0, &DoubleEnableOf<DEST>},
    {L"MENU_Enable2", K::kFlag, 0, &DoubleEnableOf<MENU>},
    {L"MAINTENANCE_Enable2", K::kFlag, 0, &DoubleEnableOf<MAINT>},
    {L"CALENDAR_Enable2", K::kFlag, 0, &DoubleEnableOf<CALENDAR>},
    {L"LANGUAGE_Enable2", K::kFlag, 0, &DoubleEnableOf<LANGUAGE>},
    {L"FF_Enable2", K::kFlag, 0, &DoubleEnableOf<FF>},
    {L"RR_Enable2", K::kFlag, 0, &DoubleEnableOf<RR>},
    {L"FS_Enable2", K::kFlag, 0, &DoubleEnableOf<FS>},
    {L"RS_Enable2", K::kFlag, 0, &DoubleEnableOf<RS>},
    {L"mapKey2", K::kByte, 0, &DoubleKeyOf<MAP>},
    {L"destKey2", K::kByte, 0, &DoubleKeyOf<DEST>},
    {L"menuKey2", K::kByte, 0, &DoubleKeyOf<MENU>},
    {L"maintKey2", K::kByte, 0, &DoubleKeyOf<MAINT>},
    {L"calendKey2", K::kByte, 0, &DoubleKeyOf<CALENDAR>},
    {L"langKey2", K::kByte, 0, &DoubleKeyOf<LANGUAGE>},
    {L"FFKey2", K::kByte, 0, &DoubleKeyOf<FF>},
    {L"RRKey2", K::kByte, 0, &DoubleKeyOf<RR>},
    {L"FSKey2", K::kByte, 0, &DoubleKeyOf<FS>},
    {L"RSKey2", K::kByte, 0, &DoubleKeyOf<RS>},
    {L"mapStat2", K::kByte, 0, &DoubleModsOf<MAP>},
    {L"destStat2", K::kByte, 0, &DoubleModsOf<DEST>},
    {L"menuStat2", K::kByte, 0, &DoubleModsOf<MENU>},
    {L"maintStat2", K::kByte, 0, &DoubleModsOf<MAINT>},
    {L"calendStat2", K::kByte, 0, &DoubleModsOf<CALENDAR>},
    {L"langStat2", K::kByte, 0, &DoubleModsOf<LANGUAGE>},
    {L"FFStat2", K::kByte, 0, &DoubleModsOf<FF>},
    {L"RRStat2", K::kByte, 0, &DoubleModsOf<RR>},
    {L"FSStat2", K::kByte, 0, &DoubleModsOf<FS>},
    {L"RSStat2", K::kByte, 0, &DoubleModsOf<RS>},
    {L"mapRun", K::kText, 0, &RunOf<MAP>},
    {L"destRun", K::kText, 0, &RunOf<DEST>},
    {L"menuRun", K::kText, 0, &RunOf<MENU>},
    {L"maintRun", K::kText, 0, &RunOf<MAINT>},
    {L"calendRun", K::kText, 0, &RunOf<CALENDAR>},
    {L"langRun", K::kText, 0, &RunOf<LANGUAGE>},
    {L"FFRun", K::kText, 0, &RunOf<FF>},
    {L"RRRun", K::kText, 0, &RunOf<RR>},
    {L"FSRun", K::kText, 0, &RunOf<FS>},
    {L"RSRun", K::kText, 0, &RunOf<RS>},
    {L"mapRun2", K::kText, 0, &DoubleRunOf<MAP>},
    {L"destRun2", K::kText, 0, &DoubleRunOf<DEST>},
    {L"menuRun2", K::kText, 0, &DoubleRunOf<MENU>},
    {L"maintRun2", K::kText, 0, &DoubleRunOf<MAINT>},
    {L"calendRun2", K::kText, 0, &DoubleRunOf<CALENDAR>},
    {L"langRun2", K::kText, 0, &DoubleRunOf<LANGUAGE>},
    {L"FFRun2", K::kText, 0, &DoubleRunOf<FF>},
    {L"RRRun2", K::kText, 0, &DoubleRunOf<RR>},
    {L"FSRun2", K::kText, 0, &DoubleRunOf<FS>},
    {L"RSRun2", K::kText, 0, &DoubleRunOf<RS>},
    {L"DoubleTime", K::kWhole, kDoubleTimeDefault, &DoubleTimeOf},
}};

}  // namespace

const std::array<StoredValue, kExtraValueCount>& ExtraValues() { return kExtra; }

std::uint32_t DoubleTimeMs(const SettingsRecord& record) {
  // A stored 100 gives 250 and 900 gives 800, while the record keeps what was stored; the lower
  // bound also rules out a negative number before the cast.
  return static_cast<std::uint32_t>(std::clamp(record.DoubleTime, kDoubleTimeMin, kDoubleTimeMax));
}

}  // namespace zx

// Profiles: bindings that follow the program in front. The record's own
// bindings are the default profile; a named profile is tied to programs by
// their executable's file name and holds its own value for any of the
// binding values. A value it does not hold is the default profile's.
//
// Stored beside the record, never in it: one key per profile,
// `Profiles\<name>` under the settings key, holding `Programs` (REG_SZ, the
// file names separated by ";") and the values it holds under the record's own
// names and text forms ("FF_Enable", "FFKey", "FFStat", ...). A version that
// knows no profiles reads and writes its 38 values as before and never looks
// below the key.
//
// Pure, apart from the store's two functions at the end, which reach the
// registry through the platform.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "settings/settings.h"
#include "settings/store.h"

namespace zx {

constexpr wchar_t kProfilesKeyName[] = L"Profiles";
constexpr wchar_t kProgramsValueName[] = L"Programs";

// The values a profile may hold, in the order they are read and written: the
// record's binding values, each under the record's name and in its form. A
// new binding value joins by being added here.
const std::vector<StoredValue>& ProfileValues();

// The binding row a value belongs to (its single or double binding, or the
// program of either); nullopt for one outside the ten rows.
std::optional<Binding> RowOf(const StoredValue& value);

struct Profile {
  std::wstring name;                   // its key's name under Profiles
  std::vector<std::wstring> programs;  // executable file names ("navigator.exe"), as written
  SettingsRecord values;               // the fields of the values it holds; the others unused
  // By place in ProfileValues(); a place beyond its end is not held.
  std::vector<bool> held = std::vector<bool>(ProfileValues().size(), false);

  bool Holds(std::size_t value) const { return value < held.size() && held[value]; }
  // Whether it holds any value of the row.
  bool HoldsRow(Binding row) const;
  // From now on it holds every value of the row, as `binding` gives them
  // (no program, no double binding), or as they stand in `source`.
  void HoldRow(Binding row, const ButtonBinding& binding);
  void HoldRowAsIn(Binding row, const SettingsRecord& source);
  // From now on the row is the default profile's again.
  void ReleaseRow(Binding row);
  bool operator==(const Profile&) const = default;
};

struct ProfileSet {
  // In the order of their names (case aside): where two profiles name the
  // same program, the first is its profile.
  std::vector<Profile> profiles;
  // The names under Profiles as the last load or save left them: a save
  // removes those that are no longer profiles, and only those, so that a
  // profile written by hand while the program runs survives it.
  std::vector<std::wstring> stored;
  bool operator==(const ProfileSet&) const = default;
};

// Whether two program or profile names are the same for Windows, which
// ignores the case of letters in file and key names.
bool SameName(std::wstring_view a, std::wstring_view b);
// The profile named `name` (case aside), or null.
Profile* FindProfile(ProfileSet& set, std::wstring_view name);
// Puts the profiles in the order of their names.
void SortProfiles(ProfileSet& set);
// Whether `name` can name a profile's key: 1 to 255 characters, no
// backslash, no control character, not blank at either end.
bool ValidProfileName(std::wstring_view name);

// `Programs` as stored: names separated by ";", blanks around a name and
// empty names ignored.
std::vector<std::wstring> ParsePrograms(std::wstring_view text);
std::wstring JoinPrograms(const std::vector<std::wstring>& programs);

// The profile in force for the program in front: the first whose programs
// name its executable. Null (the default profile) when none does, when no
// window is in front, and when its process cannot be asked or runs with
// more rights than ours.
const Profile* ProfileFor(const ProfileSet& set, const ForegroundProgram& front);
// The record as it is in force under `profile`: the record's values with the
// profile's held values over them. Null gives the record itself.
SettingsRecord InForce(const SettingsRecord& record, const Profile* profile);

// Load: every key under Profiles becomes a profile. A value that is absent,
// or a whole number or flag whose text is no number, is not held. A damaged
// value (a registry type other than text, or a damaged Programs) is not held
// either and is reported: every other value and profile is still read, and
// then StoreError is thrown with one line per damaged value, each naming it
// by its path below the settings key ('Profiles\Nav\FFKey'). No Profiles key:
// no profiles, and nothing is created.
void LoadProfiles(Platform& platform, const std::wstring& path, ProfileSet& set);
// Save: removes the keys of profiles that were stored and are gone, then
// writes each profile's Programs and the values it holds, and removes from
// its key the profile values it does not hold; any other value there is left
// alone. No Profiles key is made while there is no profile. A refused write
// throws StoreError naming it; what was written before stays written.
void SaveProfiles(Platform& platform, const std::wstring& path, ProfileSet& set);

}  // namespace zx

/*
 * Keeps named sets of binding values that replace the record's own while a listed program is in
 * front. ProfileValues() fixes the order of the values, and held runs parallel to it: a set flag
 * means the profile has its own value there, a clear one leaves the record's. LoadProfiles() fills
 * a ProfileSet from the registry, ProfileFor() picks the first profile that names the program, and
 * InForce() lays its held values over a copy of the record. SaveProfiles() writes the set back,
 * using the names in stored to find the keys it has to delete.
 */
#include "settings/profiles.h"

#include <algorithm>
#include <memory>
#include <variant>

#include "settings/extra_values.h"

namespace zx {

namespace {

// The first three values of a row are its enable flag, key and modifiers,
// at this many places from each other in the record's table.
constexpr std::size_t kBindingValueCount = 3 * kBindingCount;

// Windows' own comparison of file and key names maps each letter to its
// capital; this covers the scripts a car PC's programs are named in (Latin
// with its Western European letters, Greek and Cyrillic).
wchar_t Fold(wchar_t c) {
  if (c >= L'a' && c <= L'z') return static_cast<wchar_t>(c - 0x20);
  if (c < 0x80) return c;
  // 0xF7 is the division sign; subtracting 0x20 would turn it into the multiplication sign.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<wchar_t>(c - 0x20);
  if (c == 0xFF) return 0x178;
  // The characters left out have no partner next to them, such as the dotted and dotless i.
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
    // Latin Extended-A pairs a capital with the small letter after it, in
    // two runs whose parity differs.
    const bool odd_capitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // For example 0x101 becomes 0x100, while in the odd run 0x13A becomes 0x139.
    if (odd_capitals ? (c % 2 == 0) : (c % 2 == 1)) return static_cast<wchar_t>(c - 1);
    return c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<wchar_t>(c - 0x20);
  // The final sigma shares its capital with the ordinary one, 0x3C3 less 0x20.
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x430 && c <= 0x44F) return static_cast<wchar_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<wchar_t>(c - 0x50);
  return c;
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring_view Trimmed(std::wstring_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The field a value addresses, as a pointer into `record`.
const void* FieldAddress(const StoredValue& v, SettingsRecord& record) {
  return std::visit([](auto* p) -> const void* { return p; }, v.field(record));
}

void CopyField(const StoredValue& v, const SettingsRecord& from, SettingsRecord& to) {
  // The accessors take a mutable record; `from` is only read through them.
  const StoredField source = v.field(const_cast<SettingsRecord&>(from));
  std::visit([&](auto* target) { *target = *std::get<decltype(target)>(source); }, v.field(to));
}

std::string PathName(const std::wstring& profile, const std::wstring& value = {}) {
  std::wstring path = std::wstring(kProfilesKeyName) + L"\\" + profile;
  if (!value.empty()) path += L"\\" + value;
  return QuotedName(path);
}

// One profile from its key; damaged values go to `damaged`.
Profile LoadProfile(RegistryKey& key, const std::wstring& name, wchar_t separator,
                    std::vector<std::string>& damaged) {
  Profile profile;
  profile.name = name;
  if (std::optional<RegValue> programs = key.Read(kProgramsValueName)) {
    if (programs->type == RegValue::Type::kOther) {
      damaged.push_back("Invalid data type for " + PathName(name, kProgramsValueName));
    } else {
      profile.programs = ParsePrograms(programs->text);
    }
  }
  const std::vector<StoredValue>& values = ProfileValues();
  // Flags start clear, so a value that is absent, of another type or not readable as its kind
  // leaves the record's in force.
  profile.held.assign(values.size(), false);
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::optional<RegValue> stored = key.Read(values[i].name);
    if (!stored) continue;
    if (stored->type == RegValue::Type::kOther) {
      damaged.push_back("Invalid data type for " + PathName(name, values[i].name));
      continue;
    }
    if (ParseStoredText(values[i], stored->text, separator, profile.values)) {
      profile.held[i] = true;
    } else if (values[i].kind == StoredKind::kReal) {
      damaged.push_back(QuotedName(stored->text) + " is not a valid floating point value");
    }
  }
  return profile;
}

void SaveProfile(RegistryKey& key, const Profile& profile, wchar_t separator) {
  if (!key.WriteString(kProgramsValueName, JoinPrograms(profile.programs)))
    throw StoreError("Failed to set data for " + PathName(profile.name, kProgramsValueName));
  const std::vector<StoredValue>& values = ProfileValues();
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Values not held are deleted, or a row released since the last save would be held again at
    // the next load.
    const bool done = profile.Holds(i)
                          ? key.WriteString(values[i].name, StoredText(values[i], separator, profile.values))
                          : key.DeleteValue(values[i].name);
    if (!done) throw StoreError("Failed to set data for " + PathName(profile.name, values[i].name));
  }
}

}  // namespace

const std::vector<StoredValue>& ProfileValues() {
  static const std::vector<StoredValue> values = [] {
    std::vector<StoredValue> v(StoredValues().begin(), StoredValues().begin() + kBindingValueCount);
    // The double bindings and the programs, under the same names as beside
    // the record; the double-press time is one for all profiles.
    v.insert(v.end(), ExtraValues().begin(), ExtraValues().begin() + kExtraBindingValueCount);
    return v;
  }();
  return values;
}

std::optional<Binding> RowOf(const StoredValue& value) {
  SettingsRecord probe;
  // Finds the row from where the accessor points inside a throwaway record, so no table of rows
  // has to be kept in step with the values.
  const auto* field = static_cast<const unsigned char*>(FieldAddress(value, probe));
  // A row's values lie in four arrays of ten, each indexed by the row.
  const auto in = [field](const auto& array) -> std::optional<Binding> {
    const auto* first = reinterpret_cast<const unsigned char*>(array.data());
    if (field < first || field >= first + sizeof(array)) return std::nullopt;
    // Division drops the place within the element: with elements of 8 bytes, offset 26 gives row
    // 3.
    return static_cast<Binding>(static_cast<std::size_t>(field - first) / sizeof(array[0]));
  };
  for (std::optional<Binding> row : {in(probe.bindings), in(probe.doubles), in(probe.runs), in(probe.doubleRuns)}) {
    if (row) return row;
  }
  return std::nullopt;
}

bool Profile::HoldsRow(Binding row) const {
  const std::vector<StoredValue>& values = ProfileValues();
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (Holds(i) && RowOf(values[i]) == row) return true;
  }
  return false;
}

void Profile::HoldRow(Binding row, const ButtonBinding& binding) {
  SettingsRecord source;
  // The rest of source is at its defaults, so the row's double binding and programs are held as
  // defaults too, not left to the record.
  source.bindings[row] = binding;
  HoldRowAsIn(row, source);
}

void Profile::HoldRowAsIn(Binding row, const SettingsRecord& source) {
  const std::vector<StoredValue>& values = ProfileValues();
  // held may be shorter than the list of values; the flags added here are clear and those already
  // present stay.
  held.resize(values.size(), false);
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (RowOf(values[i]) != row) continue;
    CopyField(values[i], source, this->values);
    held[i] = true;
  }
}

void Profile::ReleaseRow(Binding row) {
  const std::vector<StoredValue>& values = ProfileValues();
  for (std::size_t i = 0; i < held.size() && i < values.size(); ++i) {
    // Only the flag goes: the value stays in the profile, but InForce() passes over it and the
    // next save deletes it.
    if (RowOf(values[i]) == row) held[i] = false;
  }
}

bool SameName(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

// The pointer goes into set.profiles, so adding, removing or sorting profiles can make it stale.
Profile* FindProfile(ProfileSet& set, std::wstring_view name) {
  for (Profile& p : set.profiles) {
    if (SameName(p.name, name)) return &p;
  }
  return nullptr;
}

void SortProfiles(ProfileSet& set) {
  // Names equal but for case keep their order. The order matters beyond display, because
  // ProfileFor() takes the first match.
  std::stable_sort(set.profiles.begin(), set.profiles.end(), [](const Profile& a, const Profile& b) {
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                        [](wchar_t x, wchar_t y) { return Fold(x) < Fold(y); });
  });
}

bool ValidProfileName(std::wstring_view name) {
  // 255 characters is the registry's limit for a key name.
  if (name.empty() || name.size() > 255 || Trimmed(name).size() != name.size()) return false;
  // A backslash would make the registry read the name as a path of nested keys.
  return std::none_of(name.begin(), name.end(), [](wchar_t c) { return c == L'\\' || c < 0x20 || c == 0x7F; });
}

std::vector<std::wstring> ParsePrograms(std::wstring_view text) {
  std::vector<std::wstring> programs;
  while (!text.empty()) {
    // find() gives npos after the last semicolon, which min turns into the end of the text.
    const std::size_t end = std::min(text.find(L';'), text.size());
    const std::wstring_view program = Trimmed(text.substr(0, end));
    // " a.exe ; ;b.exe" gives a.exe and b.exe: the blank piece between the semicolons is dropped.
    if (!program.empty()) programs.emplace_back(program);
    // Limited to the size, as removing more than a view holds is undefined.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return programs;
}

// A program must hold no semicolon, or ParsePrograms() would read it back as two.
std::wstring JoinPrograms(const std::vector<std::wstring>& programs) {
  std::wstring text;
  for (const std::wstring& program : programs) {
    if (!text.empty()) text += L';';
    text += program;
  }
  return text;
}

const Profile* ProfileFor(const ProfileSet& set, const ForegroundProgram& front) {
  if (front.state != ForegroundProgram::State::kNamed) return nullptr;
  for (const Profile& profile : set.profiles) {
    for (const std::wstring& program : profile.programs) {
      if (SameName(program, front.exe)) return &profile;
    }
  }
  return nullptr;
}

// DoubleTime is not among the profile's values and so comes from the record here.
SettingsRecord InForce(const SettingsRecord& record, const Profile* profile) {
  SettingsRecord result = record;
  if (!profile) return result;
  const std::vector<StoredValue>& values = ProfileValues();
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (profile->Holds(i)) CopyField(values[i], profile->values, result);
  }
  return result;
}

void LoadProfiles(Platform& platform, const std::wstring& path, ProfileSet& set) {
  const wchar_t separator = platform.DecimalSeparator();
  // Emptied before the key is looked for, so a missing key means no profiles and not the previous
  // ones.
  set = {};
  std::unique_ptr<RegistryKey> key = platform.OpenUserKey(path);
  std::unique_ptr<RegistryKey> profiles = key ? key->OpenSubkey(kProfilesKeyName, RegistryKey::Open::kExisting) : nullptr;
  if (!profiles) return;
  std::vector<std::string> damaged;
  for (const std::wstring& name : profiles->SubkeyNames()) {
    std::unique_ptr<RegistryKey> profile_key = profiles->OpenSubkey(name, RegistryKey::Open::kExisting);
    if (!profile_key) {
      // Left as it is: not ours to remove at the next save.
      damaged.push_back("Failed to read " + PathName(name));
      continue;
    }
    set.profiles.push_back(LoadProfile(*profile_key, name, separator, damaged));
    set.stored.push_back(name);
  }
  SortProfiles(set);
  // Thrown only now, so the set already holds each profile that could be opened, sorted, when the
  // caller gets the joined message.
  if (!damaged.empty()) {
    std::string message = damaged.front();
    for (std::size_t i = 1; i < damaged.size(); ++i) message += "\n" + damaged[i];
    throw StoreError(message);
  }
}

void SaveProfiles(Platform& platform, const std::wstring& path, ProfileSet& set) {
  const wchar_t separator = platform.DecimalSeparator();
  // Nothing to write or remove, so the profiles key is not created for users without profiles.
  if (set.profiles.empty() && set.stored.empty()) return;
  std::unique_ptr<RegistryKey> key = platform.OpenUserKey(path);
  std::unique_ptr<RegistryKey> profiles = key ? key->OpenSubkey(kProfilesKeyName, RegistryKey::Open::kCreate) : nullptr;
  if (!profiles) throw StoreError("Failed to set data for " + QuotedName(kProfilesKeyName));
  // Removals first: a profile renamed to a name that differs only in case
  // has the same key, and must be written after the old name goes.
  for (auto it = set.stored.begin(); it != set.stored.end();) {
    // Compared exactly, unlike SameName(): after a rename from maps to Maps the stored maps counts
    // as gone.
    const bool kept = std::any_of(set.profiles.begin(), set.profiles.end(),
                                  [&](const Profile& p) { return p.name == *it; });
    if (kept) {
      ++it;
      continue;
    }
    if (!profiles->DeleteSubkey(*it)) throw StoreError("Failed to delete " + PathName(*it));
    // Dropped one at a time, so if a later deletion throws, stored still lists the keys that
    // remain.
    it = set.stored.erase(it);
  }
  for (const Profile& profile : set.profiles) {
    std::unique_ptr<RegistryKey> profile_key = profiles->OpenSubkey(profile.name, RegistryKey::Open::kCreate);
    if (!profile_key) throw StoreError("Failed to set data for " + PathName(profile.name));
    // Noted before the values are written: if SaveProfile() throws halfway, the key is known and
    // can be removed later.
    if (std::find(set.stored.begin(), set.stored.end(), profile.name) == set.stored.end())
      set.stored.push_back(profile.name);
    SaveProfile(*profile_key, profile, separator);
  }
}

}  // namespace zx

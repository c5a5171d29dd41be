// The Date class: milliseconds since 1970 UTC, read and written in the machine's local time.
#include "Avm1Builtins.h"
#include "Avm1Machine.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace {

// Keeps a date as one number in the object's primitive and works out the calendar fields anew on
// each call. Getters add the local offset and split the time into fields; setters do the same,
// overwrite some fields, compose a new time and take the offset off again. The UTC variants come
// from the same templates with no offset. The arithmetic is done in doubles, and NaN stands for an
// invalid date or for an object that is no Date.
TAvmValue Arg(std::span<const TAvmValue> args, size_t i) { return i < args.size() ? args[i] : TAvmValue(); }

double DaysFromCivil(double y, double m, double d) {
  // Months count from 0 and may lie outside the year: month 14 of 2024 becomes month 2 of 2025,
  // and month -1 becomes month 11 of the year before.
  y += std::floor(m / 12);
  m = std::fmod(m, 12);
  if (m < 0) m += 12;
  y -= m < 2;
  double era = std::floor(y / 400);
  double yoe = y - era * 400;
  double mp = std::fmod(m + 9, 12);
  double doy = std::floor((153 * mp + 2) / 5) + d - 1;
  double doe = yoe * 365 + std::floor(yoe / 4) - std::floor(yoe / 100) + doy;
  return era * 146097 + doe - 719468;
}

struct TFields {
  double year, month, day, hours, minutes, seconds, ms, weekday;
};

TFields Split(double t) {
  // Rounding down, not towards zero, keeps rest positive before 1970: t = -1 gives day -1 and rest
  // 86399999, the last millisecond of 31 December 1969.
  double days = std::floor(t / 86400000);
  double rest = t - days * 86400000;
  // Shifts the day count to start on 1 March of year 0, so that a leap day falls at the end of a
  // year; 146097 days make one cycle of 400 years.
  double z = days + 719468;
  double era = std::floor(z / 146097);
  double doe = z - era * 146097;
  double yoe = std::floor((doe - std::floor(doe / 1460) + std::floor(doe / 36524) - std::floor(doe / 146096)) / 365);
  double y = yoe + era * 400;
  double doy = doe - (365 * yoe + std::floor(yoe / 4) - std::floor(yoe / 100));
  double mp = std::floor((5 * doy + 2) / 153);
  double d = doy - std::floor((153 * mp + 2) / 5) + 1;
  // Turns months counted from March into months counted from January. For t = 0, mp is 10, which
  // gives month 0, and the next line moves the year from 1969 to 1970.
  double m = mp < 10 ? mp + 2 : mp - 10;
  if (m < 2) y += 1;
  // Day 0 was a Thursday, number 4. The remainder keeps the sign of days, so day -5 gives -1 and
  // is lifted to 6, a Saturday.
  double wd = std::fmod(days + 4, 7);
  if (wd < 0) wd += 7;
  return {y, m, d, std::floor(rest / 3600000), std::floor(std::fmod(rest, 3600000) / 60000),
          std::floor(std::fmod(rest, 60000) / 1000), std::fmod(rest, 1000), wd};
}

// Day and time are simply added as milliseconds, so values beyond their usual range carry over:
// hours = 25 adds a day and an hour. The weekday is not read.
double Compose(const TFields& f) {
  return DaysFromCivil(f.year, f.month, 1) * 86400000 + (f.day - 1) * 86400000 + f.hours * 3600000 +
         f.minutes * 60000 + f.seconds * 1000 + f.ms;
}

// Local time offset from UTC in milliseconds at the UTC instant t.
double LocalOffset(double t) {
  // An infinite or NaN time cannot be converted to time_t, so it gets no offset; neither does a
  // time that the C library fails to break down.
  if (!std::isfinite(t)) return 0;
  std::time_t seconds = std::time_t(std::floor(t / 1000));
  std::tm local{}, utc{};
#ifdef _WIN32
  if (localtime_s(&local, &seconds) || gmtime_s(&utc, &seconds)) return 0;
#else
  if (!localtime_r(&seconds, &local) || !gmtime_r(&seconds, &utc)) return 0;
#endif
  double l = DaysFromCivil(local.tm_year + 1900, local.tm_mon, local.tm_mday) * 86400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  double u = DaysFromCivil(utc.tm_year + 1900, utc.tm_mon, utc.tm_mday) * 86400 + utc.tm_hour * 3600 + utc.tm_min * 60 + utc.tm_sec;
  // Both clock readings are of the same instant, so their difference is the offset: 14:00 local
  // against 12:00 UTC gives 7200 seconds, or 7200000.
  return (l - u) * 1000;
}

// Checks the class first, since primitive holds a time only in a Date; callers get NaN for
// anything else and pass it on or test for it.
double TimeOf(const TAvmValue& self) {
  return self.IsObject() && self.object->kind == TAvmClass::Date ? self.object->primitive.number : NAN;
}

double NowMs() {
  using namespace std::chrono;
  return double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// Fields from arguments: year, month, day, hours, minutes, seconds, ms; a year 0..99 is 19xx.
double FromArgs(TAvm1& m, std::span<const TAvmValue> args) {
  // Fields without an argument keep these defaults: month 0, day 1, midnight. Arguments after the
  // seventh are ignored.
  double v[7] = {0, 0, 1, 0, 0, 0, 0};
  for (size_t i = 0; i < args.size() && i < 7; ++i) v[i] = m.ToNumber(args[i]);
  if (v[0] >= 0 && v[0] <= 99) v[0] += 1900;
  return Compose({v[0], v[1], v[2], v[3], v[4], v[5], v[6], 0});
}

TAvmValue DateConstruct(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (!self.IsObject()) return NumberToText(NowMs());
  double t;
  if (args.empty()) {
    t = NowMs();
  } else if (args.size() == 1) {
    // A single argument is already a time in milliseconds and is stored with no local offset taken
    // off.
    t = m.ToNumber(args[0]);
  } else {
    double local = FromArgs(m, args);
    t = local - LocalOffset(local);
  }
  // Marks the object as a Date, which TimeOf and the setters require before they touch primitive.
  self.object->kind = TAvmClass::Date;
  self.object->primitive = t;
  return TAvmValue();
}

// Gives back the bare number, not a Date object, and takes the fields as UTC, so no offset is
// applied.
TAvmValue DateUtc(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) { return FromArgs(m, args); }

// The order matters: Setter uses these values as indexes into its slots and steps from one field
// to the next.
enum class TField : uint8_t { Year, FullYear, Month, Date, Day, Hours, Minutes, Seconds, Milliseconds };

template <TField F, bool Utc>
TAvmValue Getter(TAvm1&, const TAvmValue& self, std::span<const TAvmValue>) {
  double t = TimeOf(self);
  if (!std::isfinite(t)) return NAN;
  // Split knows nothing of time zones; adding the offset beforehand makes its fields come out in
  // local time.
  TFields f = Split(Utc ? t : t + LocalOffset(t));
  switch (F) {
    case TField::Year: return f.year - 1900;
    case TField::FullYear: return f.year;
    case TField::Month: return f.month;
    case TField::Date: return f.day;
    case TField::Day: return f.weekday;
    case TField::Hours: return f.hours;
    case TField::Minutes: return f.minutes;
    case TField::Seconds: return f.seconds;
    case TField::Milliseconds: return f.ms;
  }
  return NAN;
}

template <TField F, bool Utc>
TAvmValue Setter(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (!self.IsObject() || self.object->kind != TAvmClass::Date) return TAvmValue();
  double t = self.object->primitive.number;
  // Setting a field of an invalid date starts from time 0 instead of leaving it NaN.
  if (std::isnan(t)) t = 0;
  double offset = Utc ? 0 : LocalOffset(t);
  TFields f = Split(t + offset);
  double* slots[] = {&f.year, &f.year, &f.month, &f.day, &f.day, &f.hours, &f.minutes, &f.seconds, &f.ms};
  size_t first = size_t(F);
  // How many fields in a row the method accepts: setFullYear also takes month and day, setMonth
  // the day, setHours everything down to milliseconds.
  size_t limit = F == TField::FullYear ? 3 : F == TField::Month ? 2 : F == TField::Hours ? 4 : F == TField::Minutes ? 3 : F == TField::Seconds ? 2 : 1;
  double* order[9];
  size_t count = 0;
  for (size_t i = first; i < 9 && count < limit; ++i) {
    if (i == size_t(TField::Day) || (i == size_t(TField::FullYear) && first == size_t(TField::Year))) continue;
    order[count++] = slots[i];
  }
  // Fields without an argument keep their present value: setHours(5) leaves minutes, seconds and
  // milliseconds as they were.
  for (size_t i = 0; i < count && i < args.size(); ++i) *order[i] = m.ToNumber(args[i]);
  // Only setYear reads 0 to 99 as 19xx; setFullYear(99) means the year 99.
  if (F == TField::Year && f.year >= 0 && f.year <= 99) f.year += 1900;
  double local = Compose(f);
  double result = Utc ? local : local - LocalOffset(local);
  self.object->primitive = result;
  return result;
}

TAvmValue GetTime(TAvm1&, const TAvmValue& self, std::span<const TAvmValue>) { return TimeOf(self); }

TAvmValue SetTime(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (!self.IsObject() || self.object->kind != TAvmClass::Date) return TAvmValue();
  double t = m.ToNumber(Arg(args, 0));
  self.object->primitive = t;
  return t;
}

TAvmValue TimezoneOffset(TAvm1&, const TAvmValue& self, std::span<const TAvmValue>) {
  double t = TimeOf(self);
  // The sign is turned round: two hours ahead of UTC gives -120.
  return std::isfinite(t) ? -LocalOffset(t) / 60000 : NAN;
}

TAvmValue DateToString(TAvm1&, const TAvmValue& self, std::span<const TAvmValue>) {
  double t = TimeOf(self);
  // Must come before the fields are used, since NaN could not serve as an index into the name
  // tables.
  if (!std::isfinite(t)) return "Invalid Date";
  double offset = LocalOffset(t);
  TFields f = Split(t + offset);
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The sign is printed on its own and the digits come from the absolute value, so -210 minutes
  // becomes -0330 and not a negative remainder. Time 0 on a machine set to UTC reads "Thu Jan 1
  // 00:00:00 GMT+0000 1970".
  int minutes = int(std::lround(offset / 60000));
  char buffer[80];
  std::snprintf(buffer, sizeof buffer, "%s %s %d %02d:%02d:%02d GMT%c%02d%02d %d", days[int(f.weekday)],
                months[int(f.month)], int(f.day), int(f.hours), int(f.minutes), int(f.seconds),
                minutes < 0 ? '-' : '+', std::abs(minutes) / 60, std::abs(minutes) % 60, int(f.year));
  return buffer;
}

}  // namespace

void InstallDate(TAvm1& m) {
  TAvmObject* date = m.NewClass("Date", DateConstruct, nullptr, m.dateProto);
  m.Define(date, "UTC", DateUtc);
  // Each template instance is a function of its own, so one table serves them all. These go on the
  // prototype, where every date finds them, while UTC sits on the class itself.
  const std::pair<const char*, TAvmNative> methods[] = {
    {"getYear", Getter<TField::Year, false>}, {"getFullYear", Getter<TField::FullYear, false>},
    {"getMonth", Getter<TField::Month, false>}, {"getDate", Getter<TField::Date, false>},
    {"getDay", Getter<TField::Day, false>}, {"getHours", Getter<TField::Hours, false>},
    {"getMinutes", Getter<TField::Minutes, false>}, {"getSeconds", Getter<TField::Seconds, false>},
    {"getMilliseconds", Getter<TField::Milliseconds, false>},
    {"getUTCFullYear", Getter<TField::FullYear, true>}, {"getUTCYear", Getter<TField::Year, true>},
    {"getUTCMonth", Getter<TField::Month, true>}, {"getUTCDate", Getter<TField::Date, true>},
    {"getUTCDay", Getter<TField::Day, true>}, {"getUTCHours", Getter<TField::Hours, true>},
    {"getUTCMinutes", Getter<TField::Minutes, true>}, {"getUTCSeconds", Getter<TField::Seconds, true>},
    {"getUTCMilliseconds", Getter<TField::Milliseconds, true>},
    {"setYear", Setter<TField::Year, false>}, {"setFullYear", Setter<TField::FullYear, false>},
    {"setMonth", Setter<TField::Month, false>}, {"setDate", Setter<TField::Date, false>},
    {"setHours", Setter<TField::Hours, false>}, {"setMinutes", Setter<TField::Minutes, false>},
    {"setSeconds", Setter<TField::Seconds, false>}, {"setMilliseconds", Setter<TField::Milliseconds, false>},
    {"setUTCFullYear", Setter<TField::FullYear, true>}, {"setUTCMonth", Setter<TField::Month, true>},
    {"setUTCDate", Setter<TField::Date, true>}, {"setUTCHours", Setter<TField::Hours, true>},
    {"setUTCMinutes", Setter<TField::Minutes, true>}, {"setUTCSeconds", Setter<TField::Seconds, true>},
    {"setUTCMilliseconds", Setter<TField::Milliseconds, true>},
    {"getTime", GetTime}, {"valueOf", GetTime}, {"setTime", SetTime},
    {"getTimezoneOffset", TimezoneOffset}, {"toString", DateToString},
  };
  for (auto& [name, native] : methods) m.Define(m.dateProto, name, native);
}

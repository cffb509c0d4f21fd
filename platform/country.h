#pragma once
// Country settings from the locale.
namespace sys {

enum : unsigned { DATE_MDY = 0, DATE_DMY = 1, DATE_YMD = 2 };

struct CountryInfo {
    unsigned dateFormat = DATE_MDY;
    char dateSeparator = '/';
    char timeSeparator = ':';
    char thousandsSeparator = ',';
    char decimalSeparator = '.';
};

// From LC_ALL / LC_TIME / LC_NUMERIC / LANG: date order and separator from the date
// format, separators from the numeric settings (a multi-byte or empty thousands
// separator becomes ',' or '.', whichever the decimal separator is not).
CountryInfo countryInfo();

}  // namespace sys

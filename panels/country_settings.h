#pragma once
// The country settings: date order and separator, thousands separator and the
// date format built from the separator.
struct CountrySettings {
    int dateOrder = 0;              // 0 month-day-year, 1 day-month-year, 2 year-month-day
    char dateSeparator = '/';
    char thousandsSeparator = ',';
    char dateFormat[16] = "%02d/%02d/%02d";  // three two-digit numbers
};

// The session's settings (until one is bound, a record of this process's).
CountrySettings& countrySettings();
void bindCountrySettings(CountrySettings* settings);

// Reads them from the host's country information (after applying a CodePage
// setting that is not 0) and hands the date rules to the filter expressions.
void readCountrySettings();
// Builds "%02dX%02dX%02d" for the separator X.
void buildDateFormat(CountrySettings& c);

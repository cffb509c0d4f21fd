/*
 * Holds the country's date and number conventions in one record, a bound one or else a local
 * fallback, and refills it from the host on request.
 */
#include "panels/country_settings.h"

#include <cstdio>

#include "foundation/os_services.h"
#include "panels/filter.h"
#include "platform/codepage.h"
#include "platform/country.h"
#include "foundation/config.h"

namespace {
CountrySettings* boundCountrySettings = nullptr;
}

void bindCountrySettings(CountrySettings* settings) { boundCountrySettings = settings; }

CountrySettings& countrySettings()
{
    static CountrySettings unbound;
    return boundCountrySettings ? *boundCountrySettings : unbound;
}

void buildDateFormat(CountrySettings& c)
{
    // Doubled percent signs print as single ones: separator '-' gives "%02d-%02d-%02d", 14
    // characters and a NUL in the 16 bytes.
    std::snprintf(c.dateFormat, sizeof c.dateFormat, "%%02d%c%%02d%c%%02d", c.dateSeparator, c.dateSeparator);
}

void readCountrySettings()
{
    if (config().CodePage != 0)
        sys::setCodePageSetting(unsigned(config().CodePage));
    sys::CountryInfo info = sys::countryInfo();
    CountrySettings& c = countrySettings();
    c.dateOrder = int(info.dateFormat);
    c.dateSeparator = info.dateSeparator;
    c.thousandsSeparator = info.thousandsSeparator;
    buildDateFormat(c);
    setFilterDateFormat(c.dateOrder, c.dateSeparator);
    buildCaseTables();
}

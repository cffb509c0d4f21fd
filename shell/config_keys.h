#pragma once
// The "[General Options]" key table: each key, how its value is read and
// written, and where it lives in TCONFIG. The table order is the order in which
// keys are looked up and written.
#include "foundation/estring.h"
#include "foundation/config.h"

enum class ConfigKeyType { TEXT, NUMBER, SWITCH, ON_OFF_AUTO, CHARACTER, TIME_MODE, SORT, STYLE, PANEL_TYPE, COLOURS, IGNORED };

struct ConfigKey {
    const char* name;
    ConfigKeyType type;
    Estring TCONFIG::*text;       // Text
    int32_t TCONFIG::*number;     // Number, Switch and TimeMode held in 32 bits
    uint8_t TCONFIG::*byte;       // Switch, OnOffAuto, Sort, Style, PanelType held in a byte
    char TCONFIG::*character;     // Character
    uint32_t TCONFIG::*bits;      // Number held unsigned (Confirmations)
};

extern const ConfigKey configKeys[];
extern const int configKeyCount;

// The entry for a key (compared without regard to case), or null.
const ConfigKey* findConfigKey(const char* name);

// Stores a value read from the ini file into the record by the key's type.
void readConfigValue(TCONFIG& c, const ConfigKey& key, const char* value);
// The value as it is written to the ini file.
Estring writeConfigValue(const TCONFIG& c, const ConfigKey& key);

// A decimal number as a 32-bit run-time conversion reads it: leading white
// space, an optional sign, digits; no digits give 0 and an overflow the nearest
// limit.
int32_t decimalValue(const char* text);

#pragma once
// The application state of one run of vn: the settings, the two panels with
// the active side, the association lists, the country settings, the
// histories and the stopped programs. Made once in main (and fresh by each
// test that needs it); the wiring binds its parts to the layers that use them.
#include "commands/jobs.h"
#include "dialogs/field_histories.h"
#include "foundation/config.h"
#include "panels/associations.h"
#include "panels/country_settings.h"
#include "panels/panel_state.h"
#include "tree/histories.h"

struct Session {
    ConfigStore settings;           // TCONFIG, archiver command sets, stored directories
    PanelSet panels;                // the two panels, the active side, the desktop flags
    AssociationLists associations;  // programs, viewers, editors and colours by file
    CountrySettings country;
    Histories histories;            // commands and directories
    FieldHistories fieldHistories;  // the text fields' eleven lists
    JobTable jobs;                  // programs stopped with Ctrl-Z

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

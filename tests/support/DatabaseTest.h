// The usual start of a test on a database: a new database with every reference row, as the program
// creates it, its connection, and the scripted dialogs that answer its messages.
#pragma once

#include "ScriptedDialogs.h"
#include "TempDatabase.h"

#include <gtest/gtest.h>

struct NewDatabaseTest : ::testing::Test
{
    TempDatabase db{TempDatabase::NewDatabase};
    TADOModConnection &c = db.connection();
    ScriptedDialogsGuard dialogs;
};

/*
 * Handlers for the project subcommands, returning the exit code or throwing.
 */
#pragma once
#include "PackCommand.h"

int RunInfo(const TCommandArgs& args);
int RunPlaylist(const TCommandArgs& args);

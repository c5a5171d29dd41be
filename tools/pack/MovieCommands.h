/*
 * Handlers for the movie subcommands, returning the exit code or throwing.
 */
#pragma once
#include "PackCommand.h"

int RunMovieInfo(const TCommandArgs& args);
int RunMute(const TCommandArgs& args);
int RunUnprojector(const TCommandArgs& args);

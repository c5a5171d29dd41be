/*
 * Handlers for the package subcommands, returning the exit code or throwing.
 */
#pragma once
#include "PackCommand.h"

int RunBuild(const TCommandArgs& args);
int RunList(const TCommandArgs& args);
int RunExtract(const TCommandArgs& args);
int RunStubImage(const TCommandArgs& args);

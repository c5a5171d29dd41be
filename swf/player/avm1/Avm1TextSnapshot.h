#pragma once
// The TextSnapshot class and MovieClip.getTextSnapshot.
class TAvm1;

void InstallTextSnapshot(TAvm1& m);

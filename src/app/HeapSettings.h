#pragma once
// The C heap's settings for this process: made first thing in main(), before any thread starts,
// and by every program that starts the application the way main() does.
namespace HeapSettings {
void apply();
}

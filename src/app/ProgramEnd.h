#pragma once

class TarvikX_AppDelegate;

namespace app {

// What the program does once its event loop has returned: the main windows, in the order they
// opened (with their modes' scans, pings and look-ups), and then the delegate (with the store
// the windows watch) end while the application object still stands: torn down with it, their
// last work would run with no application left to run it. Only what the delegate keeps is
// deleted here, in a fixed order; every other widget goes with its own owner.
void endProgram(TarvikX_AppDelegate *delegate);

} // namespace app

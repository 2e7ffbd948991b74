#pragma once

namespace platform { class Application; }

// The program's start-up up to the message loop: the window style, the title, then the main
// window, the pinyin index and the radical index, in this order. An error outside a creation
// handler passes on (the program then ends with exit code 1 before the loop).
void startUp(platform::Application& app);

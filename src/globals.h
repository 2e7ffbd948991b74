#pragma once
// The three windows of the application, made once at start-up in this order and alive until the
// process ends. Each reference is set before its window's creation handler runs.
class TForm2;
class Tfpy;
class Tfbs;

extern TForm2* Form2;
extern Tfpy* fpy;
extern Tfbs* fbs;

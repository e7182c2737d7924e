// The program's helper: one job a run, on a volume that may not answer, told on standard input by
// the program, which it answers on standard output (WorkApart). Started anew for each job, it
// shares nothing with the program but what it was told.

#include "Storage/ApartKinds.h"

int main() { return quillmere::WorkApart::serve(quillmere::ApartKinds::all()); }

#pragma once
// The nesting date of this build side by side with another build's velkar.

#include <string>

// Times the one date and the bicubic date of the benchmark case with this build's velkar and with the
// program older (another build's velkar) in turn, rounds times, each round starting with the build the
// round before ended with; prints every round, then the medians and the best of both and their ratios
// (this build's over the older one's), and the per-date ratio to the read of the date's fields. Both
// run on the one case this build's generator writes. Returns the exit status; throws on a failed run.
int side_by_side(const std::string& older, int rounds);

// The peer table: a date of velkar (this build's when velkar is empty) against a date of cdo -P 1
// remapbil of the same fields, each as (9 dates - 1 date) / 8, the best of rounds taken in turn, on
// the forcing file uncompressed and as generated, on the cores this process may run on and on one of
// them; printed as a table. Returns the exit status; throws on a failed run.
int peer_table(const std::string& velkar, int rounds);

#pragma once

class ZQWSAntenna;
class ZQWSNetwork;

namespace wifi {

// The noise floor assumed for a measurement whose driver reported no noise: without it the
// signal-to-noise margin, and with it the bars, would always read nothing.
constexpr int kAssumedNoiseFloorDbm = -95;

// The newest noise of an access point, or the assumed floor when its newest measurement has
// none.
int noiseOrAssumedFloor(const ZQWSAntenna *antenna);
// The bars of a network's row: those of its strongestAntenna's current signal and noise; 0
// without one.
int barsForNetwork(const ZQWSNetwork *network);

} // namespace wifi

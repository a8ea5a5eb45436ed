#include "imaging/histogram.h"

#include "platform/core/errors.h"

void ComputeHistograms(TBitmap&, Histogram&, Histogram&, Histogram&) { throw ENotImplemented("ComputeHistograms"); }
void AccumulateHistogram(HistogramWeights, HistogramWeights&) { throw ENotImplemented("AccumulateHistogram"); }
void EqualizeHistogram(TBitmap&, float) { throw ENotImplemented("EqualizeHistogram"); }

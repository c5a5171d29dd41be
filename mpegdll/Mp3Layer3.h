#pragma once
#include "Mp3BitReader.h"
#include "Mp3Header.h"

#include <cstdint>

namespace mp3 {

constexpr int kGranuleLines = 576;

struct TGranuleChannel {
  int part23Length = 0;
  int bigValues = 0;
  int globalGain = 0;
  int scalefacCompress = 0;
  int blockType = 0;  // 0 normal, 1 start, 2 short, 3 stop
  bool mixed = false;
  int tableSelect[3] = {};
  int subblockGain[3] = {};
  int region1Start = 0;  // first line of region 1
  int region2Start = 0;
  bool preflag = false;
  int scalefacScale = 0;
  int count1Table = 0;
};

struct TSideInfo {
  int mainDataBegin = 0;
  int scfsi[2][4] = {};
  TGranuleChannel granules[2][2];
};

// Reads the side information after the header (and CRC); false when it is inconsistent.
bool ParseSideInfo(const TFrameHeader& header, const uint8_t* bytes, TSideInfo& side);

// Decodes Layer III frames into 16-bit PCM. It keeps what runs from frame to frame: the
// overlap of the hybrid filter bank and the polyphase filter's history.
class TLayer3Decoder {
public:
  TLayer3Decoder();
  void Reset();
  // mainData holds side.mainDataBegin bytes of earlier frames, then this frame's main data, and at
  // least 8 readable bytes beyond mainDataBytes. Writes SamplesPerFrame() samples per channel,
  // interleaved when stereo. False when the frame's sizes do not fit its data (nothing written).
  bool DecodeFrame(const TFrameHeader& header, const TSideInfo& side, const uint8_t* mainData, int mainDataBytes,
                   int16_t* pcm);

private:
  struct TScaleFactors {
    int longBands[22] = {};
    int shortBands[13][3] = {};
    // Largest value each band could carry (intensity positions of MPEG-2 use it as "illegal").
    int longMax[22] = {};
    int shortMax[13] = {};
    bool preflag = false;
  };
  struct TChannelState {
    float overlap[32][18] = {};
    float synthesis[2048] = {};  // the 1024-value ring, stored twice
    int synthesisOffset = 0;
  };

  void ReadScaleFactorsMpeg1(TBitReader& reader, const TGranuleChannel& gc, const int* scfsi, int granule,
                             TScaleFactors& sf);
  void ReadScaleFactorsMpeg2(TBitReader& reader, const TGranuleChannel& gc, bool intensityRight, TScaleFactors& sf);
  int ReadSpectrum(TBitReader& reader, const TGranuleChannel& gc, size_t endBit, int* values);
  void Requantize(const TFrameHeader& header, const TGranuleChannel& gc, const TScaleFactors& sf, const int* values,
                  int lines, float* xr);
  void ProcessStereo(const TFrameHeader& header, const TGranuleChannel& right, const TScaleFactors& rightSf,
                     int rightLines, float* left, float* rightXr);
  void Hybrid(const TGranuleChannel& gc, float* xr, int lines, TChannelState& state, float out[18][32]);
  void Synthesize(const float in[18][32], TChannelState& state, int16_t* pcm, int stride);

  int bandRow = 0;
  bool lsf = false;
  TScaleFactors scaleFactors[2];
  TChannelState channels[2];
  int values[2][kGranuleLines] = {};
  float xr[2][kGranuleLines] = {};
};

}  // namespace mp3

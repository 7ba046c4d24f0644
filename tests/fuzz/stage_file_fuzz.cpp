// libFuzzer target for the road by which a stage file becomes the stage to
// play: the trailer test, the load on the worker thread while the calling
// thread serves its queue, and the refusal of a stage without a hero. Every
// input is the stage file. Nothing may crash or read past the file; a stage
// that loads has a hero, whose placed definition the load hands back, and
// a snapshot without definitions.
#include "fuzz/stage_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  record_fuzz::StartWithSeeds("/tmp/stage-file-fuzz-XXXXXX", stage_file::WriteSeeds);
  stage_file::Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cStageData snapshot;
  cCharaDef hero;
  if (stage_file::LoadInput(data, size, snapshot, hero)) {
    const int index = g_Stage.FindHeroIndex();
    stage_file::Check(index >= 0 && static_cast<size_t>(index) < g_Stage.m_PlacedCharas.size());
  }
  return 0;
}

#pragma once
// Scaffold until the level flow exists: bakes the navmesh with the gates open, slides the gates
// apart and starts the first wave 5 s after the scene starts. Remove with the level flow.
#include "platform/core/Object.h"
#include "platform/core/Sequence.h"

namespace gh {

class AudioSource;
class MyGameManager;
class NavMeshSurface;

class GameStartScaffold : public Component {
 public:
  // Wired by the scene builder.
  MyGameManager* director = nullptr;
  NavMeshSurface* surface = nullptr;
  Transform* gateLeft = nullptr;
  Transform* gateRight = nullptr;
  AudioSource* gateSound = nullptr;  // placed at the gates, holding their slide
  float firstWaveDelay = 5.0f;

  void OnCreate() override;
  void OnStart() override;

 private:
  Sequence Begin();
};

}  // namespace gh

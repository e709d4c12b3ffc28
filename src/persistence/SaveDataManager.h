#pragma once
// The player's progress, held in static state for the whole process (it survives scene
// changes) and stored as one encrypted JSON record per file through FileManager.
// Main thread only. File problems show only in results and in FileManager's log line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "persistence/SaveRecords.h"

namespace gh {

class SaveDataManager {
 public:
  SaveDataManager() = delete;

  // File names in the data folder.
  static constexpr const char* kTutorialFile = "Tutorial";
  static constexpr const char* kCollectionFile = "CollectionData";
  static constexpr const char* kBuyFile = "BuyData";
  static constexpr const char* kBundleFile = "BundleCollection";
  static constexpr const char* kPrimaryFile = "WP";
  static constexpr const char* kSecondaryFile = "WS";
  static constexpr const char* kSelectionFile = "WeaponSelection";
  static constexpr const char* kWeaponFilePrefix = "WeaponData";  // followed by the id
  static constexpr int32_t kFirstTimePoints = 32000;

  static std::string WeaponFileName(int32_t weaponID);

  static inline int32_t CollectedPoints = 0;
  static inline int32_t WaveCountCurrent = 0;
  static inline bool pointsFirstTime = false;
  static inline bool resolutionIsReducedAlready = false;  // never stored
  static inline bool isTutorialCompleted = false;          // never stored as such
  static inline std::optional<BundleCollection> bundleCollection;
  static inline std::vector<int32_t> skinIDs;
  // Decrypted text of the last load of each file ("null" or empty after a failed one).
  static inline std::string tutorialString;   // "Tutorial"
  static inline std::string collectionString; // "BundleCollection"
  static inline std::string savedBuyData;     // "BuyData"
  static inline std::string savedWP;          // "WP"
  static inline std::string savedWS;          // "WS"
  static inline std::string savedSelection;   // "WeaponSelection"
  static inline std::string savedData;        // a "WeaponData" file
  static inline std::string savedCollection;  // "CollectionData"

  static void SaveTutorialData();
  // True when "Tutorial" exists and can be read and decrypted; its contents are not examined.
  static bool LoadTutorialData();

  static void SaveBundleCollection();
  // The stored bundle, or a new empty one; does not touch bundleCollection.
  static BundleCollection LoadBundleCollection();

  // value < 0 for a purchase; the sum saturates at the int32 limits instead of wrapping.
  static void AddPoints(int32_t value);
  static void SaveCollectedPoints(bool dataFirstTime = false);
  // Sizes what the save at each wave start uses (its text, the writer's buffers, the cipher) on
  // the calling thread, so that it takes no heap memory in play. Never throws.
  static void ReserveSaveBuffers();
  // The one-time grant of kFirstTimePoints.
  static void IsFirstTimePoints();
  static void LoadCollectedPoints();

  static void SaveBuyData();
  static void LoadBuyData();

  static void SaveWeaponSelectionData(int32_t weaponIDPrimary, int32_t weaponIDSecondary);
  static std::optional<PickedWeaponData> LoadWeaponSelectionData();
  static std::optional<PickedWeaponData> LoadSelectionData(bool isPrimary);
  static void SaveWeaponSelectionPrimarySecondary(int32_t weaponID, bool isPrimary);

  static void SaveOnlyLockUnlock(int32_t weaponID);
  static void CreateAndSaveJsonFromData(int32_t weaponID, int32_t scopeID, int32_t gripID, int32_t muzzleID,
                                        int32_t skinID, int32_t damage = 50, int32_t recoil = 1,
                                        int32_t attackSpeed = 1, int32_t reloadTime = 1, int32_t weaponXP = 0,
                                        bool isUnlocked = false);
  static std::optional<WeaponData> LoadSavedJson(int32_t id);

  // Merges by weaponID: a stored id has every other field replaced in place, a new id is
  // appended (the object itself, so later changes to it change the bundle). Then writes the
  // whole bundle. A null pointer is ignored.
  static void SaveWeaponData(const WeaponDataPtr& data);
  static void SaveWeaponData(const WeaponData& data);  // appends a copy when the id is new
  // Replaces bundleCollection with the stored bundle, then returns its entry for id (the
  // object inside bundleCollection), or null.
  static WeaponDataPtr LoadSavedWeaponData(int32_t id);
};

}  // namespace gh

#pragma once
// Each behaviour type declares its fields once, in its Describe function: the header declares
// it, the type's .cpp defines it with platform/scene/type_builder.h. The builder only names each
// field's codec; the codecs' JSON is compiled once, in their own files, so a behaviour's .cpp
// includes the JSON library only when it reads or writes JSON itself.
//
//   // game_manager.h
//   static void Describe(platform::TypeBuilder<GameManager>& t);
//   // game_manager.cpp
//   void GameManager::Describe(platform::TypeBuilder<GameManager>& t) {
//     t.Field("winPanel", &GameManager::winPanel);
//     t.State("level", &GameManager::level);          // shown in the state dump, never read
//     t.Operation("ContinueButton", &GameManager::ContinueButton);
//   }
//
// That one table reads scene files, copies objects, writes the state dump and feeds any
// inspector. The codec of a field comes from its C++ type (platform/scene/field_codec.h).
// A plain record (a struct of fields) declares `static void DescribeRecord(RecordBuilder<T>& r)`
// the same way (platform/scene/record_builder.h).

namespace platform {

template <class T>
class TypeBuilder;
template <class T>
class RecordBuilder;

}  // namespace platform

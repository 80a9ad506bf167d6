// Service: an engine object that exists at most once and is found by its 32-bit service id.
//
// Constructing a service registers it in the current game root's service map under its id (its
// type id); destroying it takes its own entry out again and clears any cache slot of the root
// that holds it. findService gives the service registered last under an id, or null. Services
// are owned by the root's map: GameRootBase deletes every service left in it. With no root or no
// map a service is simply not registered.
#pragma once

#include "core/base/Object.h"

#include <cstdint>

constexpr uint32_t ServiceId_ObjectFactory = 0x7451AA08u;
constexpr uint32_t ServiceId_RenderFlags = 0x17B126F6u;
// ServiceId_Random (0x64780132) stands beside the foundation ids in core/base/Object.h.
constexpr uint32_t ServiceId_Crc32 = 0x02744002u;
constexpr uint32_t ServiceId_Properties = 0x8C535A57u;
constexpr uint32_t ServiceId_Fonts = 0x70990B0Eu;
constexpr uint32_t ServiceId_FileSystem = 0x70FA1BDFu;
constexpr uint32_t ServiceId_Sound = 0xF4F71410u;
constexpr uint32_t ServiceId_Display = 0x0466E194u;
constexpr uint32_t ServiceId_GraphicsContext = 0x66E79740u;
constexpr uint32_t ServiceId_BlitterRegistry = 0x4AE1222Bu;

class Service : public Object {
public:
    explicit Service(uint32_t serviceId);
    ~Service() override;

    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
};

Service* findService(uint32_t serviceId);

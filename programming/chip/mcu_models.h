// The chip models, one per pin layout, and the factory that picks the model,
// memory size and plain-chip flag for a chip type name.
#pragma once

#include <memory>
#include <string>

#include "programming/chip/mcu_base.h"

namespace KX_CHIP {

class CStamp : public CMCUBase {
public:
    CStamp(std::string typeName, int memorySize, int plainChip);
    void UpdatePorts(const std::vector<CChipPort>& stored) override;
    std::string GetInitLine() override;
};

class CPIC16F84 : public CMCUBase {
public:
    CPIC16F84(std::string typeName, int memorySize, int plainChip);
    void UpdatePorts(const std::vector<CChipPort>& stored) override;
};

class CPIC18 : public CMCUBase {
public:
    CPIC18(std::string typeName, int memorySize, int plainChip);
};

class CPIC28 : public CMCUBase {
public:
    // "PICTalk" starts with serial mode on; its send line rests at
    // the given full-scale value.
    CPIC28(std::string typeName, int memorySize, int plainChip, int fullScale = 255);
    void UpdatePorts(const std::vector<CChipPort>& stored) override;
};

class CPIC16F872_USART : public CMCUBase {
public:
    CPIC16F872_USART(std::string typeName, int memorySize, int plainChip);
    void CollectInputPorts(PortRefs& out, bool withReset) override;
    void UpdatePorts(const std::vector<CChipPort>& stored) override;
    void SetSerialMode(bool on, int fullScale) override;
};

class CPICAXE08 : public CMCUBase {
public:
    CPICAXE08(std::string typeName, int memorySize, int plainChip);
    std::string GetInitLine() override;
};

class CPIC12F629 : public CMCUBase {
public:
    CPIC12F629(std::string typeName, int memorySize, int plainChip);
};

class CMCUGeneric : public CMCUBase {
public:
    CMCUGeneric(std::string typeName, int memorySize, int plainChip);
    void UpdatePorts(const std::vector<CChipPort>& stored) override;
};

// The type name of the USART variant of the PIC16F872.
std::string UsartTypeName();
// The 20 chip type names, in the order of the chip's type table.
const std::vector<std::string>& ChipTypeNames();
// The model of a type name (exact, case-sensitive), or null.
std::unique_ptr<CMCUBase> CreateModel(const std::string& typeName, int fullScale = 255);
// 0 STAMP, 1 PICAXE, 2 PIC or custom, 3 generic, 4 none.
int GetMcuClassIndex(const std::string& typeName);

}  // namespace KX_CHIP

#pragma once

#include "kiv/platform/classes/FormTree.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kiv {

class TClassInfo;
class TComponent;
class TEventHandlers;
class TPersistent;
class TPropertyInfo;
class TReader;
class TWriter;

/// What DefineProperties receives, reading or writing: one call per stored value.
class TFiler {
public:
    using TReaderProc = std::function<void(TReader& Reader)>;
    using TWriterProc = std::function<void(TWriter& Writer)>;
    using TBinaryReaderProc = std::function<void(const QByteArray& Data)>;
    using TBinaryWriterProc = std::function<QByteArray()>;

    virtual ~TFiler();

    /// Declares the stored value `Name`: read by `ReadData` when the file has it,
    /// written by `WriteData` (exactly one value) when `HasData` is true.
    virtual void DefineProperty(const QString& Name, const TReaderProc& ReadData,
                                const TWriterProc& WriteData, bool HasData) = 0;
    /// The same for a block of bytes, written `{hex}`.
    virtual void DefineBinaryProperty(const QString& Name, const TBinaryReaderProc& ReadData,
                                      const TBinaryWriterProc& WriteData, bool HasData) = 0;
};

/// How a form file is read.
struct TReadOptions {
    /// Collect unknown properties as warnings instead of failing (files of newer
    /// versions).
    bool UnknownPropertiesAsWarnings = false;
    /// The named event handlers; when null, those of the root component.
    const TEventHandlers* Handlers = nullptr;
    /// Call LoadCompleted on every component once the file is read. A tool that only
    /// shows a definition, or runs it its own way, turns this off so that nothing the
    /// file asks for starts by itself (a report's AutoRun).
    bool CompleteLoading = true;
};

/// Reads a parsed form file into components, and reads the values of defined
/// properties for DefineProperties. Every error is an EReadError whose message
/// starts with "file:line:column: ".
class TReader : public TFiler {
public:
    explicit TReader(QString FileName, TReadOptions Options = {});
    ~TReader() override;

    /// Reads `Tree` into the existing `Root`: names it, sets its properties, creates
    /// the components inside (owned by Root), resolves references, then runs Loaded
    /// and LoadCompleted on every component. On failure every component it created is
    /// deleted again and the exception propagates.
    void ReadRootComponent(const TFormObject& Tree, TComponent& Root);
    /// Creates the root from the class registry (without owner) and reads into it.
    std::unique_ptr<TComponent> ReadComponent(const TFormObject& Tree);

    /// Unknown properties collected under UnknownPropertiesAsWarnings.
    const QStringList& Warnings() const { return FWarnings; }
    const QString& FileName() const { return FFileName; }

    // Reading a defined value, in the callbacks of DefineProperty.
    const QString& PropName() const { return FPropName; }
    /// The kind of the next value.
    TFormValueKind NextValue();
    std::int64_t ReadInt64();
    int ReadInteger();
    bool ReadBoolean();
    double ReadFloat();
    QString ReadString();
    QString ReadIdent();
    QByteArray ReadBinary();
    void ReadListBegin();
    /// True when the list begun last has no more values.
    bool EndOfList() const;
    void ReadListEnd();

    void DefineProperty(const QString& Name, const TReaderProc& ReadData,
                        const TWriterProc& WriteData, bool HasData) override;
    void DefineBinaryProperty(const QString& Name, const TBinaryReaderProc& ReadData,
                              const TBinaryWriterProc& WriteData, bool HasData) override;

    // Used by the property tables.
    const TEventHandlers& Handlers(const TFormPosition& Where) const;
    void AddFixup(TPersistent& Instance, const TPropertyInfo& Property, const TFormValue& Value);

    /// "file:line:column: " for messages.
    QString Location(const TFormPosition& Where) const;
    [[noreturn]] void Error(const TFormPosition& Where, const QString& Message) const;

private:
    struct TFixup;
    struct TListCursor;

    void ReadInto(const TFormObject& Tree, TComponent& Root);
    void ReadObject(const TFormObject& Object, TComponent* Owner, TComponent* Parent);
    void ReadProperties(TPersistent& Instance, const std::vector<TFormProperty>& Properties);
    void ReadProperty(TPersistent& Instance, const TFormProperty& Property);
    bool ReadDefined(TPersistent& Instance, const QString& Name, const TFormValue& Value);
    /// Reports the property whose name's part `Part` of `Path` `Instance` lacks, with
    /// the nearest names it has.
    void Unknown(TPersistent& Instance, const TFormProperty& Property, const QStringList& Path, qsizetype Part);
    void ResolveFixups();
    const TFormValue& TakeValue(TFormValueKind Expected);
    void Cleanup(TComponent& Root);

    QString FFileName;
    TReadOptions FOptions;
    QStringList FWarnings;
    TComponent* FRoot = nullptr;
    TComponent* FScope = nullptr; // owner of the components being read
    struct TCreated {
        TComponent* Component;
        TComponent* Owner;
    };
    std::vector<TCreated> FCreated;
    struct TLoaded {
        TComponent* Component;
        TFormPosition Position;
    };
    std::vector<TLoaded> FLoaded;
    std::vector<TFixup> FFixups;
    // The defined value being read.
    QString FPropName;
    const TFormValue* FValue = nullptr;
    bool FValueTaken = false;
    bool FHandled = false;
    std::vector<TListCursor> FLists;
};

/// Turns components into a form tree: per component the published properties that
/// differ from their defaults, then the defined values, then the nested components
/// in order. Raises EWriteError when a value cannot be stored.
class TWriter : public TFiler {
public:
    TWriter();
    ~TWriter() override;

    TFormObject WriteRootComponent(TComponent& Root);

    // Writing a defined value, in the callbacks of DefineProperty.
    void WriteInteger(std::int64_t Value);
    void WriteBoolean(bool Value);
    void WriteFloat(double Value);
    void WriteString(const QString& Value);
    void WriteIdent(const QString& Value);
    void WriteListBegin();
    void WriteListEnd();

    void DefineProperty(const QString& Name, const TReaderProc& ReadData,
                        const TWriterProc& WriteData, bool HasData) override;
    void DefineBinaryProperty(const QString& Name, const TBinaryReaderProc& ReadData,
                              const TBinaryWriterProc& WriteData, bool HasData) override;

private:
    TFormObject WriteComponent(TComponent& Component, const TComponent& Root);
    void WriteProperties(TPersistent& Instance, const QString& Prefix, int Depth);
    void Put(TFormValue Value);
    QString ReferenceName(const TComponent& Target) const;

    const TComponent* FRoot = nullptr;
    const TComponent* FScope = nullptr; // the owner of the components being written
    std::vector<TFormProperty>* FOut = nullptr;
    QString FPrefix;
    std::vector<TFormValue> FValues; // values written by the current DefineProperty
    std::vector<TFormValue> FLists;  // lists begun and not yet ended
};

} // namespace kiv

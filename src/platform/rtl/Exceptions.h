#pragma once

#include <QString>
#include <exception>

namespace kiv {

/// Base of every error the library raises: a message for the user, kept as QString.
/// what() gives the same text in UTF-8 for code that only knows std::exception.
class Exception : public std::exception {
public:
    explicit Exception(QString message);
    ~Exception() override;

    const QString& Message() const { return FMessage; }
    void SetMessage(const QString& message);
    const char* what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

/// Declares an exception class that adds nothing but its name to its base.
#define KIV_DECLARE_EXCEPTION(Name, Base)                        \
    class Name : public Base {                                   \
    public:                                                      \
        using Base::Base;                                        \
    };

/// The silent exception: it ends an operation without a message reaching the user.
class EAbort : public Exception {
public:
    EAbort();
    explicit EAbort(QString message) : Exception(std::move(message)) {}
};

KIV_DECLARE_EXCEPTION(EConvertError, Exception)
KIV_DECLARE_EXCEPTION(EAbstractError, Exception)
KIV_DECLARE_EXCEPTION(ERangeError, Exception)
KIV_DECLARE_EXCEPTION(EIntOverflow, Exception)
KIV_DECLARE_EXCEPTION(EZeroDivide, Exception)
KIV_DECLARE_EXCEPTION(EInvalidOp, Exception)
KIV_DECLARE_EXCEPTION(EOverflow, Exception)
KIV_DECLARE_EXCEPTION(EListError, Exception)
KIV_DECLARE_EXCEPTION(EStreamError, Exception)
KIV_DECLARE_EXCEPTION(EReadError, EStreamError)
KIV_DECLARE_EXCEPTION(EWriteError, EStreamError)
KIV_DECLARE_EXCEPTION(EFCreateError, EStreamError)
KIV_DECLARE_EXCEPTION(EFOpenError, EStreamError)
KIV_DECLARE_EXCEPTION(EComponentError, Exception)
KIV_DECLARE_EXCEPTION(EClassNotFound, Exception)
KIV_DECLARE_EXCEPTION(EPropertyError, Exception)
KIV_DECLARE_EXCEPTION(EInvalidOperation, Exception)
KIV_DECLARE_EXCEPTION(EPrinter, Exception)
KIV_DECLARE_EXCEPTION(EDatabaseError, Exception)

/// Raises the silent exception.
[[noreturn]] void Abort();

} // namespace kiv

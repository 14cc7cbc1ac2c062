#pragma once

// The real server methods with a thin layer in front that notes what the cart calls and the
// stock search carried, so that a GUI test can tell what reached the server. A search can be
// held until released, or made to fail; the overdue warning can be held.

#include "servermethods.h"

#include "dispatch.h"
#include "server/errors.h"

#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QStringList>

#include <array>
#include <atomic>

namespace vexor::test {

class NotingServer final : public TServerMethods1
{
public:
    using TServerMethods1::TServerMethods1;

    // SepetEkle2 and SepetGuncelle2, by their parameter names.
    struct Ekleme
    {
        qint32 carino = 0, stokno = 0, verenid = 0, k = 0;
        QString barkod, stokadi;
        double miktar = 0, kdv = 0, fiyat = 0;
        std::array<double, 4> oranlar{};
    };
    struct Guncelleme
    {
        qint32 carino = 0, stokno = 0, verenid = 0, sepetsirano = 0;
        QString barkod, stokadi;
        double miktar = 0, kdv = 0, fiyat = 0;
        std::array<double, 4> oranlar{};
    };
    struct Silme
    {
        qint32 satirno = 0;
        QString aciklamam;
    };
    struct Secim
    {
        qint32 sirano = 0;
        qint32 secim = 0;
    };

    EncodedTable StokAraGetir(const QString &kod, std::unique_ptr<TSonucBilgisi> bilgi) override
    {
        note(m_searches, kod);
        if (holdSearches) {
            ++heldSearches;
            m_gate.acquire();
            --heldSearches;
        }
        if (failSearches)
            throw CallError(QStringLiteral("EVexorTestError"), QStringLiteral("arama başarısız"));
        return TServerMethods1::StokAraGetir(kod, std::move(bilgi));
    }

    qint32 SepetEkle2(std::unique_ptr<TSonucBilgisi> bilgim, qint32 carino, qint32 stokno, const QString &barkod,
                      const QString &stokadi, double miktar, double kdv, double fiyat, double ind1, qint32 verenid, qint32 k,
                      double ind2, double ind3, double ind4) override
    {
        note(m_adds, Ekleme{carino, stokno, verenid, k, barkod, stokadi, miktar, kdv, fiyat, {ind1, ind2, ind3, ind4}});
        return TServerMethods1::SepetEkle2(std::move(bilgim), carino, stokno, barkod, stokadi, miktar, kdv, fiyat, ind1,
                                           verenid, k, ind2, ind3, ind4);
    }

    qint32 SepetGuncelle2(std::unique_ptr<TSonucBilgisi> bilgim, qint32 carino, qint32 stokno, const QString &barkod,
                          const QString &stokadi, double miktar, double kdv, double fiyat, double ind1, qint32 verenid,
                          qint32 _sepetsirano, double ind2, double ind3, double ind4) override
    {
        note(m_updates, Guncelleme{carino, stokno, verenid, _sepetsirano, barkod, stokadi, miktar, kdv, fiyat,
                                   {ind1, ind2, ind3, ind4}});
        return TServerMethods1::SepetGuncelle2(std::move(bilgim), carino, stokno, barkod, stokadi, miktar, kdv, fiyat, ind1,
                                               verenid, _sepetsirano, ind2, ind3, ind4);
    }

    qint32 SepetSatirSil(std::unique_ptr<TSonucBilgisi> bilgi, qint32 satirno, const QString &aciklamam) override
    {
        note(m_deletions, Silme{satirno, aciklamam});
        return TServerMethods1::SepetSatirSil(std::move(bilgi), satirno, aciklamam);
    }

    QString CariVadeGunGecmismiBul(qint32 carino) override
    {
        if (holdWarnings) {
            ++heldWarnings;
            m_warningGate.acquire();
            --heldWarnings;
        }
        return TServerMethods1::CariVadeGunGecmismiBul(carino);
    }

    void SepetSecimGuncelle(qint32 sirano, qint32 secim) override
    {
        note(m_marks, Secim{sirano, secim});
        TServerMethods1::SepetSecimGuncelle(sirano, secim);
    }

    QStringList searches() const { return read(m_searches); }
    QList<Ekleme> adds() const { return read(m_adds); }
    QList<Guncelleme> updates() const { return read(m_updates); }
    QList<Silme> deletions() const { return read(m_deletions); }
    QList<Secim> marks() const { return read(m_marks); }

    // Forgets every call noted and lets searches run and succeed again.
    void forget()
    {
        QMutexLocker lock(&m_mutex);
        m_searches.clear();
        m_adds.clear();
        m_updates.clear();
        m_deletions.clear();
        m_marks.clear();
        holdSearches = false;
        failSearches = false;
        holdWarnings = false;
    }

    // Lets one held search go on.
    void releaseSearch() { m_gate.release(); }
    // Lets one held overdue warning go on.
    void releaseWarning() { m_warningGate.release(); }

    std::atomic<bool> holdSearches{false};
    std::atomic<bool> failSearches{false};
    std::atomic<int> heldSearches{0};
    // CariVadeGunGecmismiBul waits until released.
    std::atomic<bool> holdWarnings{false};
    std::atomic<int> heldWarnings{0};

private:
    template <class List, class Value>
    void note(List &list, const Value &value)
    {
        QMutexLocker lock(&m_mutex);
        list.append(value);
    }
    template <class List>
    List read(const List &list) const
    {
        QMutexLocker lock(&m_mutex);
        return list;
    }

    mutable QMutex m_mutex;
    QStringList m_searches;
    QList<Ekleme> m_adds;
    QList<Guncelleme> m_updates;
    QList<Silme> m_deletions;
    QList<Secim> m_marks;
    QSemaphore m_gate;
    QSemaphore m_warningGate;
};

} // namespace vexor::test

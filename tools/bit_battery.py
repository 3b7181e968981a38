"""Results of two builds compared bit for bit.

Computes a battery of results of the rates, the interpolation, the NLTE step
and a data getter on ordinary and degenerate arguments (NaN and infinite
optical depths, zero and infinite irradiances, repeated, descending and
negative abscissae, single-column and empty tables) and writes their bytes to
a file; with --compare, reports the entries in which two such files differ,
and which of them differ beyond the sign and payload of a NaN (which NaN a
product of two NaNs gives is the compiler's choice of operand order).

    PYTHONPATH=<build A> python tools/bit_battery.py a.pkl
    PYTHONPATH=<build B> OVINTA_NUM_THREADS=4 python tools/bit_battery.py b.pkl
    python tools/bit_battery.py --compare a.pkl b.pkl
"""

import pickle
import sys

import numpy as np


def compare(path_a, path_b):
    def keyed(path):
        return {repr(k): v for k, v in pickle.load(open(path, "rb")).items()}

    def canonical(x):
        if isinstance(x, list):
            return [canonical(y) for y in x]
        if isinstance(x, tuple) and len(x) == 2 and isinstance(x[1], bytes):
            return (x[0], canonical(x[1]))
        if isinstance(x, bytes):
            a = np.frombuffer(x, dtype=np.float64).copy()
            a[np.isnan(a)] = np.nan
            return a.tobytes()
        return x

    a, b = keyed(path_a), keyed(path_b)
    assert a.keys() == b.keys(), "different batteries"
    differ = [k for k in a if a[k] != b[k]]
    beyond = [k for k in differ if canonical(a[k]) != canonical(b[k])]
    print(f"{len(a)} entries, {len(differ)} differ in bytes, {len(beyond)} beyond NaN sign and payload")
    for k in beyond:
        print("  ", k)
    return 1 if beyond else 0


def battery(path):
    import ovinta
    tr=ovinta.transition; be=ovinta.population.balance_equation; m=ovinta.math
    rng=np.random.default_rng(42)
    out={}
    def put(k,v):
        def b(r):
            if isinstance(r,list): return [b(x) for x in r]
            if isinstance(r,np.ndarray): return (r.shape,r.tobytes())
            if isinstance(r,str): return r.encode()
            return np.float64(r).tobytes()
        out[k]=b(v)
    def attempt(f,*a):
        # A rejected argument (a negative time step) is a result too: its message.
        try: return f(*a)
        except ValueError as e: return str(e)
    lam=np.linspace(50,500,6)
    spectra={"reg":np.vstack([lam,[1,2,3,2,1,.5]]),"zero":np.vstack([lam,[1,0,3,2,0,.5]]),"inf":np.vstack([lam,[1,np.inf,3,2,1,.5]]),
     "nan":np.vstack([lam,[1,np.nan,3,2,1,.5]]),"rep":np.vstack([[50,100,100,200,400,500],[1,2,3,2,1,.5]]),"big":np.vstack([np.linspace(5,1200,3041),10**rng.uniform(-6,-2,3041)])}
    E_K=np.array([0.,2.5,3.1,6.2,12.4,24.8,24.8,40.]); g_K=np.array([1.,3.,0.,5.,2.,4.,np.inf,1.])
    K=8; A=np.tril(rng.uniform(0,1e8,(K,K))*(rng.uniform(size=(K,K))<.5),-1); A[4,0]=-0.0
    for sn,F in spectra.items():
        for tau in (0.0,1.5,np.inf,-np.inf,np.nan):
            put(("pe_KK",sn,tau),tr.photoexcitation_lorentz.R_KK(g_K,E_K,A,F,tau))
            put(("pe_XZKK",sn,tau),tr.photoexcitation_lorentz.R_XZKK(np.zeros(2),[g_K],[E_K],[A],F,np.array([tau,0.3])))
            for i in range(K):
                for j in range(i+1,K):
                    put(("pe_ij",sn,tau,i,j),tr.photoexcitation_lorentz.R_ij(g_K[i],g_K[j],E_K[j]-E_K[i],A[j,i],F,tau))
        sig=[np.vstack([np.geomspace(5e14,3e16,n),1e-18*rng.uniform(.5,2,n)]) for n in (1,2,5,60)]
        sig.append(np.vstack([[1e15,2e15,2e15,3e15],[1e-18,0,2e-18,np.nan]]))
        sig.append(np.vstack([[3e15,2e15,1e15],[1e-18,2e-18,3e-18]]))
        for tau in (0.0,0.7,np.nan,-np.inf):
            put(("pi_K",sn,tau),tr.photoionization.R_K(sig,F,tau))
            put(("pi_XZK",sn,tau),tr.photoionization.R_XZK(np.zeros(3),[sig,sig[:2],[]],F,np.array([tau,0.,1.])))
    T=np.array([1e3,1e4,1e5])
    odd=[np.vstack([T,[1.,2.,4.]]),np.zeros((2,0)),np.array([[3e4],[2.5]]),np.vstack([T[::-1],[1.,2.,4.]]),np.vstack([[1e3,3e4,3e4,1e5],[1.,2.,3.,4.]]),
         np.vstack([T,[1.,0.,4.]]),np.vstack([[0.,1e4,1e5],[1.,2.,4.]]),np.vstack([[-1.,1e4,1e5],[1.,2.,4.]]),np.vstack([[1e3,np.nan,1e5],[1.,2.,4.]]),np.vstack([T,[1.,np.nan,-4.]])]
    K=7; f=[[odd[(3*i+j)%len(odd)] for j in range(K)] for i in range(K)]; g,E=rng.integers(1,5,K).astype(float),np.sort(rng.uniform(0,10,K))
    for Tq in (500.,1e3,3e3,1e4,3e4,1e5,2e5,np.nan,0.,-5.):
        put(("ce_KK",Tq),tr.collisional_excitation.R_KK(Tq,1e8,g,E,f))
        put(("ce_ZKK",Tq),tr.collisional_excitation.R_ZKK(Tq,1e8,[g,g[:3]],[E,E[:3]],[f,[r[:3] for r in f[:3]]]))
        put(("ce_XZKK",Tq),tr.collisional_excitation.R_XZKK(np.array([Tq,2e4]),np.array([1e8,1e9]),[g],[E],[f]))
        R=np.triu(rng.uniform(0,1,(K,K)),1); R[0,1]=0
        put(("cd",Tq),tr.collisional_deexcitation.R_XZKK(np.array([Tq,1e4]),[[R],[R]],[g],[E]))
    v=np.linspace(1,4000,50); fv=np.vstack([v,1e-3*np.exp(-(v/1500)**2)+1e-12])
    sv=[np.vstack([np.sort(rng.uniform(1,3000,30)),1e-17*rng.uniform(.5,2,30)]) for _ in range(5)]
    put(("ci",),tr.collisional_ionization.R_XZK([sv,[]],fv,[rng.uniform(5,500,5),np.zeros(0)],np.array([1e6,np.nan,0.])))
    put(("ci_K",),tr.collisional_ionization.R_K(sv,fv,rng.uniform(5,500,5),1e8))
    for leaf in ("interp1d_linear","interp1d_log10x","interp1d_log10y","interp1d_log10xy","interp1d_nearest"):
        x_Y=np.array([0.,1.,2.,2.,3.,5.,5.,5.,8.,13.,13.5]); y_Y=np.array([1,0,2,3,4,5,-6,7,8,np.inf,10.])
        xq=np.concatenate([np.sort(np.concatenate([x_Y,(x_Y[1:]+x_Y[:-1])/2,np.linspace(-1,14,301),np.nextafter(x_Y,-1),np.nextafter(x_Y,20)])),[np.nan,np.inf,-np.inf,3.3]])
        fx=getattr(m,leaf)
        put((leaf,"walk"),fx.f_X(x_Y,y_Y,np.sort(xq[:-4])))
        put((leaf,"mixed"),fx.f_X(x_Y,y_Y,xq))
        put((leaf,"single"),[fx.f(x_Y,y_Y,x) for x in xq])
        xs=np.sort(rng.uniform(0,1e3,3000)); ys=rng.uniform(1,2,3000); q=np.sort(rng.uniform(-10,1010,20000))
        put((leaf,"big"),fx.f_X(xs,ys,q))
    for trial in range(12):
        K_Z=[int(k) for k in rng.integers(1,30,rng.integers(1,4))]
        if trial==0: K_Z=[181,60,1]
        R_ij=[rng.uniform(-1,5,(k,k))*10.0**rng.uniform(-3,3,(k,k)) for k in K_Z]; R_ji=[rng.uniform(0,5,(k,k)) for k in K_Z]
        if trial%4==1: R_ij[0][0,-1]=np.inf; R_ji[0][-1,0]=np.nan
        R_ik=[rng.uniform(0,2,k) for k in K_Z[:-1]]+[np.zeros(0)]; R_ki=[rng.uniform(0,2,k) for k in K_Z[:-1]]+[np.zeros(0)]
        n=[rng.uniform(0,1,k) for k in K_Z]; dt=float(rng.choice([0.,.3,7.,-1.]))
        put(("step",trial),attempt(be.n_t_plus_Delta_t_ZK,n,R_ij,R_ji,R_ik,R_ki,dt))
        put(("stepX",trial),attempt(be.n_t_plus_Delta_t_XZK,np.zeros(2),[n,n],[R_ij,R_ij],[R_ji,R_ji],[R_ik,R_ik],[R_ki,R_ki],dt))
        S=be.S_KK(R_ij,R_ji,R_ik,R_ki); put(("P",trial),attempt(be.P_KK,be.Q_KK(S),dt))
    for N in (97,150,329,420):
        Q=be.Q_KK(rng.uniform(0,1,(N,N))); put(("PN",N),be.P_KK(Q,0.37))
    put(("spont",),tr.spontaneous_emission.R_XZKK(np.zeros(3),[np.triu(rng.uniform(0,1,(6,6)),1)],[g[:6]],[E[:6]]))
    put(("getter",),ovinta.element.h_i.f_vs_T_KK())
    pickle.dump(out, open(path, "wb"))


if __name__ == "__main__":
    if sys.argv[1] == "--compare":
        sys.exit(compare(sys.argv[2], sys.argv[3]))
    battery(sys.argv[1])
